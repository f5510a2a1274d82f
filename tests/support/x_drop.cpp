#include "support/x_drop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kXdndVersion = 5;

// The path as a file URI, each byte outside the unreserved ones and '/' percent-encoded.
std::string file_uri(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        uri += plain ? std::string(1, static_cast<char>(c)) : std::string(escaped);
    }
    return uri + "\r\n";
}

// One side of the conversation: the display, the two windows and the protocol's atoms.
struct Drag {
    Display* display;
    Window target, source;
    Atom enter, position, status, drop, finished, selection, copy, uri_list;

    // Sends an XDND message to the target, its first field the source window.
    void send(Atom type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(display, target, False, NoEventMask, &e);
        XFlush(display);
    }

    // Hands the URI over when the target asks for the selection.
    void answer(const XSelectionRequestEvent& request, const std::string& uri) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        reply.xselection.property = None;
        if (request.target == uri_list) {
            const Atom property = request.property != None ? request.property : request.target;
            XChangeProperty(display, request.requestor, property, uri_list, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(uri.data()), static_cast<int>(uri.size()));
            reply.xselection.property = property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask, &reply);
        XFlush(display);
    }

    // Waits up to 5 s for a client message of the type to the source, answering selection
    // requests on the way.
    bool wait_for(Atom type, const std::string& uri) {
        for (auto end = Clock::now() + std::chrono::seconds(5); Clock::now() < end;) {
            while (XPending(display)) {
                XEvent e;
                XNextEvent(display, &e);
                if (e.type == SelectionRequest) answer(e.xselectionrequest, uri);
                else if (e.type == ClientMessage && e.xclient.message_type == type) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

}  // namespace

bool drop_file(const std::string& display_name, const std::string& window, const std::string& path) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (!display) return false;
    const auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
    const Window root = DefaultRootWindow(display);
    Drag drag{display,
              static_cast<Window>(std::stoul(window)),
              XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0),
              atom("XdndEnter"),
              atom("XdndPosition"),
              atom("XdndStatus"),
              atom("XdndDrop"),
              atom("XdndFinished"),
              atom("XdndSelection"),
              atom("XdndActionCopy"),
              atom("text/uri-list")};
    XSetSelectionOwner(display, drag.selection, drag.source, CurrentTime);
    // The pointer over the middle of the window, in the root window's coordinates.
    XWindowAttributes attributes;
    XGetWindowAttributes(display, drag.target, &attributes);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, drag.target, root, attributes.width / 2, attributes.height / 2, &x, &y, &child);
    const std::string uri = file_uri(path);
    drag.send(drag.enter, kXdndVersion << 24, static_cast<long>(drag.uri_list), 0, 0);
    drag.send(drag.position, 0, static_cast<long>(x) << 16 | y, CurrentTime, static_cast<long>(drag.copy));
    bool taken = drag.wait_for(drag.status, uri);
    if (taken) {
        drag.send(drag.drop, 0, CurrentTime, 0, 0);
        taken = drag.wait_for(drag.finished, uri);
    }
    XDestroyWindow(display, drag.source);
    XCloseDisplay(display);
    return taken;
}
