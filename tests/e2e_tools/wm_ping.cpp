// Pings a window as a window manager does (_NET_WM_PING) and waits for its
// answer, which a window sends back to the root window from its event loop:
//   wm_ping WINDOW TIMEOUT_MS
// Exit status 0 when the answer came in time (the time taken is printed),
// 1 when it did not, 2 for bad arguments or no display.

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

bool IsAnswer(const XEvent& event, Atom protocols, Atom ping, long stamp, Window window) {
    if (event.type != ClientMessage) return false;
    const XClientMessageEvent& message = event.xclient;
    return message.message_type == protocols && message.format == 32 && static_cast<Atom>(message.data.l[0]) == ping &&
           message.data.l[1] == stamp && static_cast<Window>(message.data.l[2]) == window;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wm_ping WINDOW TIMEOUT_MS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const long timeoutMs = std::strtol(argv[2], nullptr, 10);
    Display* display = XOpenDisplay(nullptr);
    if (!display || window == 0) {
        std::fprintf(stderr, "wm_ping: no display or no window\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window for the clients that select one of
    // the masks it is sent with: a window manager's substructure redirect,
    // and structure or substructure notify, by toolkit.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const auto start = std::chrono::steady_clock::now();
    const long stamp = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count() & 0x7fffffff);

    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    request.xclient.data.l[0] = static_cast<long>(ping);
    request.xclient.data.l[1] = stamp;
    request.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &request);
    XFlush(display);

    const auto deadline = start + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (IsAnswer(event, protocols, ping, stamp, window)) {
                const auto took = std::chrono::steady_clock::now() - start;
                std::printf(
                    "answered in %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
                XCloseDisplay(display);
                return 0;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    std::printf("no answer in %ld ms\n", timeoutMs);
    XCloseDisplay(display);
    return 1;
}
