#include "platform/qt/QtDropBridge.h"

#include <QApplication>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "platform/OleDragDrop.h"
#include "platform/qt/QtText.h"

namespace {

// The URIs of a text/uri-list, as the bytes they are: one a line (ended by
// CR LF or LF), blank lines and comments ("#") left out.
std::vector<std::string_view> UriListLines(std::string_view list) {
    std::vector<std::string_view> lines;
    while (!list.empty()) {
        const size_t end = std::min(list.find('\n'), list.size());
        std::string_view line = list.substr(0, end);
        list.remove_prefix(std::min(end + 1, list.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.empty() && line.front() != '#') lines.push_back(line);
    }
    return lines;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded to the bytes they stand for, whatever their
// values; a "%" without two hexadecimal digits stays itself.
std::string PercentDecoded(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low >= 0) {
            bytes += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The path bytes of a file URI on this host ("file:" with no host or
// "localhost", and an absolute path; its query and fragment left out),
// decoded from the URI's own bytes: a name's bytes that are not UTF-8 stay
// what they are, escaped or not. False for any other URI.
bool LocalFilePath(std::string_view uri, std::string& path) {
    if (!StartsWithNoCase(uri, "file:")) return false;
    std::string_view rest = uri.substr(5);
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = std::min(rest.find('/'), rest.size());
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return false;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/')) return false;
    path = PercentDecoded(rest);
    return path.find('\0') == std::string::npos;
}

std::uint32_t EffectsOf(Qt::DropActions actions) {
    std::uint32_t effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
}

std::uint32_t KeyStateOf(const QDropEvent& event) {
    std::uint32_t keys = 0;
    if (event.buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (event.buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (event.buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    if (event.modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
    if (event.modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
    if (event.modifiers() & Qt::AltModifier) keys |= MK_ALT;
    return keys;
}

// The registered target of a window, held for the length of one call.
class TargetReference {
public:
    explicit TargetReference(HWND window) : target_(GetRegisteredDropTarget(window)) {}
    ~TargetReference() {
        if (target_) target_->Release();
    }
    TargetReference(const TargetReference&) = delete;
    TargetReference& operator=(const TargetReference&) = delete;
    IDropTarget* operator->() const { return target_; }
    explicit operator bool() const { return target_ != nullptr; }

private:
    IDropTarget* target_;
};

// Watches one registered widget's drag events and passes them on to the
// widget's target. The data object of a drag lives from its entry to its
// drop or departure.
class DropEventFilter : public QObject {
public:
    explicit DropEventFilter(QWidget* widget) : QObject(widget), widget_(widget) {}
    ~DropEventFilter() override { ReleaseData(); }
    DropEventFilter(const DropEventFilter&) = delete;
    DropEventFilter& operator=(const DropEventFilter&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != widget_) return false;
        switch (event->type()) {
            case QEvent::DragEnter: return Enter(static_cast<QDragEnterEvent&>(*event));
            case QEvent::DragMove: return Move(static_cast<QDragMoveEvent&>(*event));
            case QEvent::DragLeave: return Leave();
            case QEvent::Drop: return Dropped(static_cast<QDropEvent&>(*event));
            default: return false;
        }
    }

private:
    bool Enter(QDragEnterEvent& event) {
        TargetReference target(widget_);
        if (!target) return false;
        ReleaseData();
        data_ = CreateShellDataObject(DraggedItemsFromMime(event.mimeData()));
        std::uint32_t effect = EffectsOf(event.possibleActions());
        target->DragEnter(data_, KeyStateOf(event), ScreenPoint(event), &effect);
        Answer(event, effect);
        return true;
    }

    bool Move(QDragMoveEvent& event) {
        TargetReference target(widget_);
        if (!target) return false;
        std::uint32_t effect = EffectsOf(event.possibleActions());
        target->DragOver(KeyStateOf(event), ScreenPoint(event), &effect);
        Answer(event, effect);
        return true;
    }

    bool Leave() {
        TargetReference target(widget_);
        if (!target) return false;
        target->DragLeave();
        ReleaseData();
        return true;
    }

    bool Dropped(QDropEvent& event) {
        TargetReference target(widget_);
        if (!target) return false;
        if (HarmlessAction(event.possibleActions()) == Qt::IgnoreAction) {
            Answer(event, DROPEFFECT_NONE);
            return true;
        }
        if (!data_) data_ = CreateShellDataObject(DraggedItemsFromMime(event.mimeData()));
        std::uint32_t effect = EffectsOf(event.possibleActions());
        const HRESULT result = target->Drop(data_, KeyStateOf(event), ScreenPoint(event), &effect);
        ReleaseData();
        if (FAILED(result)) effect = DROPEFFECT_NONE;
        Answer(event, effect);
        return true;
    }

    POINTL ScreenPoint(const QDropEvent& event) const {
        const QPoint point = widget_->mapToGlobal(event.position().toPoint());
        return {point.x(), point.y()};
    }

    // The link action when the target chose the link effect, else a refusal.
    // A source that does not offer linking gets the copy action instead, and
    // one that offers neither is refused: Qt would turn the answer into a
    // move, after which the source deletes the user's file.
    static void Answer(QDropEvent& event, std::uint32_t effect) {
        const Qt::DropAction action =
            effect == DROPEFFECT_LINK ? HarmlessAction(event.possibleActions()) : Qt::IgnoreAction;
        event.setDropAction(action);
        event.setAccepted(action != Qt::IgnoreAction);
    }

    static Qt::DropAction HarmlessAction(Qt::DropActions offered) {
        if (offered & Qt::LinkAction) return Qt::LinkAction;
        if (offered & Qt::CopyAction) return Qt::CopyAction;
        return Qt::IgnoreAction;
    }

    void ReleaseData() {
        if (data_) data_->Release();
        data_ = nullptr;
    }

    QWidget* widget_;
    IDataObject* data_ = nullptr;
};

QWidget* KnownWidget(HWND window) {
    if (!qApp) return nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (static_cast<void*>(widget) == window) return widget;
    }
    return nullptr;
}

// The window system of drag and drop on Qt: one event filter per
// registered widget.
class QtDropWindowSystem : public DropWindowSystem {
public:
    bool Attach(HWND window) override {
        QWidget* widget = KnownWidget(window);
        if (!widget) return false;
        auto* filter = new DropEventFilter(widget);
        widget->installEventFilter(filter);
        filters_.insert(window, Attachment{filter, widget->acceptDrops()});
        widget->setAcceptDrops(true);
        return true;
    }

    void Detach(HWND window) override {
        const Attachment attachment = filters_.take(window);
        if (!attachment.filter) return;  // the widget is gone, and its filter with it
        auto* widget = static_cast<QWidget*>(attachment.filter->parent());
        delete attachment.filter;
        widget->setAcceptDrops(attachment.acceptedDrops);
    }

private:
    struct Attachment {
        QPointer<DropEventFilter> filter;
        bool acceptedDrops = false;
    };
    QHash<HWND, Attachment> filters_;
};

}  // namespace

void InstallQtDropBridge() {
    // Never destroyed: registrations may be revoked during process exit.
    static auto* system = new QtDropWindowSystem;
    SetDropWindowSystem(system);
}

HWND DropWindowHandle(QWidget* widget) {
    InstallQtDropBridge();
    return widget;
}

// The URI list is read from its bytes rather than through QUrl, which
// turns a name's bytes that are not UTF-8 into U+FFFD.
std::vector<DraggedItem> DraggedItemsFromMime(const QMimeData* mime) {
    std::vector<DraggedItem> items;
    if (!mime || !mime->hasUrls()) return items;
    const QByteArray list = mime->data(QStringLiteral("text/uri-list"));
    for (const std::string_view uri :
         UriListLines(std::string_view(list.constData(), static_cast<size_t>(list.size())))) {
        std::string path;
        if (LocalFilePath(uri, path)) {
            items.push_back({UnicodeString::FromFileName(path), true});
        } else {
            const QUrl url = QUrl::fromEncoded(QByteArray(uri.data(), static_cast<qsizetype>(uri.size())));
            items.push_back({FromQString(url.toString(QUrl::FullyEncoded)), false});
        }
    }
    return items;
}
