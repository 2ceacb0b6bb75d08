/*
 * Tracks which window owns the tray selection of one X screen and calls OnChanged when that owner
 * changes. The constructor borrows Qt's xcb connection, interns the two atoms, subscribes to the
 * root window and takes a first reading. From then on nativeEventFilter picks out the messages
 * that matter and has ReadOwner ask the server again. FOwner is the state they share: ReadOwner
 * compares against it, so a repeated or stale event notifies no one.
 */
#include "app/gui/platform/XEmbedTray.h"

#include <QGuiApplication>

#include <cstdlib>
#include <string>
#include <xcb/xcb.h>

namespace pelto::gui {
namespace {

// Waits for the server's answer. The 0 passed as only_if_exists makes the server create an unknown
// atom, so 0 comes back only when the request fails; a zero FSelection then turns off both the
// query and the filter.
uint32_t Atom(xcb_connection_t* Connection, const std::string& Name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        Connection,
        xcb_intern_atom(Connection, 0, static_cast<uint16_t>(Name.size()), Name.c_str()), nullptr);
    const uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// Adds Mask to what this client hears of Window, keeping what Qt asked for there.
void Listen(xcb_connection_t* Connection, uint32_t Window, uint32_t Mask) {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        Connection, xcb_get_window_attributes(Connection, Window), nullptr);
    if (!reply)
        return;
    // A change replaces this client's whole mask on the window, so the present bits are merged in;
    // Mask alone would silence events Qt selected on the same connection.
    const uint32_t mask = reply->your_event_mask | Mask;
    std::free(reply);
    xcb_change_window_attributes(Connection, Window, XCB_CW_EVENT_MASK, &mask);
}

} // namespace

TXEmbedTray::TXEmbedTray(QObject* Parent) : QObject(Parent) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    FConnection = x11->connection();
    // The screen DISPLAY names, as Qt's own tray icon picks it.
    char* host = nullptr;
    int display = 0;
    int screenNumber = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber))
        std::free(host);
    else
        screenNumber = 0;
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
    // rem counts the current screen too, so stopping at 1 keeps data on a real screen even when
    // the number runs past the end.
    for (int i = 0; i < screenNumber && screen.rem > 1; ++i)
        xcb_screen_next(&screen);
    FRoot = screen.data->root;
    FSelection = Atom(FConnection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    FManager = Atom(FConnection, "MANAGER");
    Listen(FConnection, FRoot, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    ReadOwner();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

TXEmbedTray::~TXEmbedTray() {
    if (FConnection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TXEmbedTray::ReadOwner() {
    uint32_t owner = 0;
    if (FSelection) {
        xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
            FConnection, xcb_get_selection_owner(FConnection, FSelection), nullptr);
        owner = reply ? reply->owner : 0;
        std::free(reply);
    }
    if (owner == FOwner)
        return false;
    // Stored before the caller runs OnChanged, so Present() already gives the new state there.
    FOwner = owner;
    // Its window's end is the tray's end.
    if (owner)
        Listen(FConnection, owner, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    return true;
}

bool TXEmbedTray::nativeEventFilter(const QByteArray& EventType, void* Message, qintptr*) {
    if (EventType != "xcb_generic_event_t" || !FSelection)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(Message);
    // The top bit marks an event sent by another client, as MANAGER messages are; without the mask
    // they would not match.
    const uint8_t type = event->response_type & 0x7f;
    bool relevant = false;
    if (type == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        relevant = message->window == FRoot && message->type == FManager &&
                   message->data.data32[1] == FSelection;
    } else if (type == XCB_DESTROY_NOTIFY) {
        relevant =
            FOwner && reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == FOwner;
    }
    // Qt goes on handling the event: its own tray icon docks by the same messages.
    if (relevant && ReadOwner() && OnChanged)
        OnChanged();
    return false;
}

} // namespace pelto::gui
