// A window's start as the X server sees it: starts a command and prints the milliseconds
// until its top-level window titled TITLE became viewable (mapped), then until the program's
// first paint with content landed in it: "MAP_MS PAINT_MS".
//
// Both come from the server's own notices, so no polling program competes with the one
// measured for the cores: the map from the substructure notices of the root window, the
// paint from a Damage object on every top-level window as it is created (before it can be
// drawn into). A Qt window has no background of the server's ("None"): nothing is drawn into
// it until the program flushes its first frame, so the first damage reported after the map
// is the program's. "With content" is checked, not assumed: after each damage notice the
// window's pixels are read once; the paint counts when they are no longer all of one colour,
// or, for a window that is all one colour (a bare QWidget), the first paint at all once
// it has been quiet for QUIET_MS (default 300, not counted in the figure).
// Usage: pelto_bench_start_watch TITLE COMMAND [ARGUMENT...]
// Ends the command once both are seen; exit 2 when they are not within 30 s. With
// START_WATCH_TRACE set, every damage notice goes to standard error.
#include <xcb/damage.h>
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
#include <optional>
#include <set>
#include <string>
#include <unordered_set>

namespace {

using TClock = std::chrono::steady_clock;
using TMs = std::chrono::duration<double, std::milli>;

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

// How many colours the window shows (counting stops at a few): 0 when it cannot be read.
int Colours(xcb_connection_t* Connection, xcb_window_t Window) {
    TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, Window), nullptr),
        &std::free);
    if (!geometry)
        return 0;
    TReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(Connection,
                            xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, 0, 0,
                                          geometry->width, geometry->height, ~0U),
                            nullptr),
        &std::free);
    if (!image || image->depth < 24)
        return 0;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    std::unordered_set<uint32_t> seen;
    for (int i = 0; i < count && seen.size() < 8; ++i)
        seen.insert(pixels[i] & 0xffffff);
    return static_cast<int>(seen.size());
}

struct TWatch {
    xcb_connection_t* Connection;
    xcb_window_t Root;
    xcb_atom_t NetName;
    uint8_t DamageEvent;
    std::string Title;
    bool Trace;
    TClock::time_point Begin;

    // A window manager maps its frame, into which it moved the program's window; a window
    // without one is mapped on the root itself.
    std::map<xcb_window_t, xcb_window_t> ClientOfFrame;
    std::map<xcb_window_t, xcb_damage_damage_t> Damage;
    xcb_window_t Window = XCB_WINDOW_NONE;
    std::optional<double> MappedMs;
    std::optional<double> PaintMs;
    // The window's first paint, all of one colour: it counts once nothing follows it.
    std::optional<double> PlainPaintMs;
    TClock::time_point LastDamage;

    bool Titled(xcb_window_t Candidate) const {
        return Property(Connection, Candidate, NetName) == Title ||
               Property(Connection, Candidate, XCB_ATOM_WM_NAME) == Title;
    }

    void Handle(const xcb_generic_event_t* Event, TClock::time_point At) {
        const double ms = TMs(At - Begin).count();
        const uint8_t type = Event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* create = reinterpret_cast<const xcb_create_notify_event_t*>(Event);
            if (create->parent == Root && !create->override_redirect) {
                const xcb_damage_damage_t damage = xcb_generate_id(Connection);
                xcb_damage_create(Connection, damage, create->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                Damage[create->window] = damage;
            }
        } else if (type == XCB_REPARENT_NOTIFY) {
            const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(Event);
            if (reparent->parent != Root)
                ClientOfFrame[reparent->parent] = reparent->window;
        } else if (type == XCB_MAP_NOTIFY && !MappedMs) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(Event);
            const auto frame = ClientOfFrame.find(map->window);
            const xcb_window_t window = frame == ClientOfFrame.end() ? map->window : frame->second;
            if (Titled(window)) {
                MappedMs = ms;
                Window = window;
            }
        } else if (type == DamageEvent) {
            const auto* notice = reinterpret_cast<const xcb_damage_notify_event_t*>(Event);
            // Repaired at once: the next drawing is reported again.
            xcb_damage_subtract(Connection, notice->damage, XCB_NONE, XCB_NONE);
            if (notice->drawable != Window || PaintMs)
                return;
            LastDamage = At;
            const int colours = Colours(Connection, Window);
            if (Trace)
                std::fprintf(stderr, "%8.1f ms damage %dx%d+%d+%d, %d colours\n", ms,
                             notice->area.width, notice->area.height, notice->area.x,
                             notice->area.y, colours);
            if (colours > 1)
                PaintMs = ms;
            else if (colours == 1 && !PlainPaintMs)
                PlainPaintMs = ms;
        }
    }

    bool Done(TClock::time_point Now, std::chrono::milliseconds Quiet) {
        if (!PaintMs && PlainPaintMs && Now - LastDamage >= Quiet)
            PaintMs = PlainPaintMs;
        return MappedMs && PaintMs;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TITLE COMMAND [ARGUMENT...]\n", argv[0]);
        return 1;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !damage->present) {
        std::fprintf(stderr, "the X server has no Damage extension\n");
        return 1;
    }
    std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                             nullptr));
    const char* quietText = std::getenv("QUIET_MS");
    const std::chrono::milliseconds quiet(quietText ? std::atoi(quietText) : 300);
    TWatch watch{connection,
                 xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                 Atom(connection, "_NET_WM_NAME"),
                 static_cast<uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY),
                 argv[1],
                 std::getenv("START_WATCH_TRACE") != nullptr,
                 {}};
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, watch.Root, XCB_CW_EVENT_MASK, &mask);
    {
        // The selection is in effect before the command starts.
        TReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr),
            &std::free);
    }

    watch.Begin = TClock::now();
    if (watch.Trace)
        std::fprintf(stderr, "begin %.2f\n", TMs(watch.Begin.time_since_epoch()).count());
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
    int status = 2;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (TClock::now() - watch.Begin < std::chrono::seconds(30)) {
        xcb_flush(connection);
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            if (watch.Done(TClock::now(), quiet)) {
                status = 0;
                break;
            }
            poll(&readable, 1, 20);
            continue;
        }
        watch.Handle(event, TClock::now());
        std::free(event);
    }
    if (status == 0)
        std::printf("%.1f %.1f\n", *watch.MappedMs, *watch.PaintMs);
    else
        std::fprintf(stderr, "no window \"%s\" mapped and painted within 30 s\n", argv[1]);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    return status;
}
