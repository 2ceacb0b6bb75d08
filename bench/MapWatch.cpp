// Start to window mapped, as the X server sees it: starts a command and prints the
// milliseconds until a top-level window titled TITLE becomes viewable. Polling with another
// program (xdotool) costs a process per look and competes with the program measured for the
// cores; here the server's own map notices say when.
// Usage: pelto_bench_map_watch TITLE COMMAND [ARGUMENT...]
// Ends the command once seen; exit 2 when no such window maps within 30 s.
#include <xcb/xcb.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using TClock = std::chrono::steady_clock;

template <typename T> using TReply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t Atom(xcb_connection_t* Connection, const char* Name) {
    TReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, std::strlen(Name), Name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

std::string Property(xcb_connection_t* Connection, xcb_window_t Window, xcb_atom_t Name) {
    TReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            Connection,
            xcb_get_property(Connection, 0, Window, Name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
            nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return {};
    return {static_cast<const char*>(xcb_get_property_value(reply.get())),
            static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE COMMAND [ARGUMENT...]\n", argv[0]);
        return 1;
    }
    const std::string title = argv[1];
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
    {
        // The selection is in effect before the command starts.
        TReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
            &std::free);
    }

    const TClock::time_point begin = TClock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    // A window manager maps its frame, into which it moved the program's window; a window
    // without one is mapped on the root itself.
    std::map<xcb_window_t, xcb_window_t> clientOfFrame;
    int status = 2;
    pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (status == 2 && TClock::now() - begin < std::chrono::seconds(30)) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            poll(&watch, 1, 100);
            continue;
        }
        const TClock::time_point at = TClock::now();
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_REPARENT_NOTIFY) {
            const auto* reparent = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (reparent->parent != root)
                clientOfFrame[reparent->parent] = reparent->window;
        } else if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const auto frame = clientOfFrame.find(map->window);
            const xcb_window_t window = frame == clientOfFrame.end() ? map->window : frame->second;
            if (Property(connection, window, netName) == title ||
                Property(connection, window, XCB_ATOM_WM_NAME) == title) {
                std::printf("%.1f\n",
                            std::chrono::duration<double, std::milli>(at - begin).count());
                status = 0;
            }
        }
        std::free(event);
    }
    if (status != 0)
        std::fprintf(stderr, "no window \"%s\" within 30 s\n", title.c_str());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    return status;
}
