// A window registered as a drop target through orvik::TDrop. The accept
// callback takes the drag when every path names an existing file; the drop
// callback writes the dropped paths, one a line as the bytes of their names,
// to the file named on the command line and ends the program.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <fstream>

#include "platform/SysUtils.h"
#include "platform/qt/QtDropBridge.h"
#include "services/Drop.h"

namespace {

bool AllFilesExist(TStrings* paths) {
    for (int i = 0; i < paths->Count(); ++i) {
        if (!FileExists((*paths)[i])) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 2) return 2;
    const std::string output = argv[1];

    QWidget window;
    window.setWindowTitle("Sandrel drop window");
    window.setGeometry(400, 20, 200, 200);

    orvik::TDrop drop;
    drop.Register(DropWindowHandle(&window), &window, AllFilesExist, [&](TStrings* paths) {
        std::ofstream out(output, std::ios::binary);
        for (int i = 0; i < paths->Count(); ++i) {
            std::string bytes;
            if (!(*paths)[i].ToFileName(bytes)) bytes = "(no name)";
            out << bytes << '\n';
        }
        QTimer::singleShot(0, &application, &QApplication::quit);
        return true;
    });
    if (!drop.GetTarget()) return 3;

    window.show();
    const int result = QApplication::exec();
    drop.Revoke();
    return result;
}
