// A window that starts a drag of the files named on its command line when
// the left button is pressed on it and the pointer moves. It offers the copy
// and the link action, as file managers do, and prints the action taken.
// The files' URIs are made from the arguments' bytes, percent-escaped, so
// that names that are not UTF-8 are dragged as they are.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

#include "tests/common/FileUri.h"

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls_);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("drag finished with action %d\n", static_cast<int>(action));
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
    QPoint pressedAt_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i)
        urls.append(QUrl::fromEncoded(QByteArray::fromStdString(filenames::FileUri(argv[i]))));
    DragSource window(urls);
    window.setWindowTitle("Sandrel drag source");
    window.setGeometry(20, 20, 200, 200);
    window.show();
    return QApplication::exec();
}
