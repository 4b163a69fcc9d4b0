#include "floating/Foreground.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

// X11 through Qt's own xcb connection; Wayland and the offscreen platform
// have no way to know or hand over another program's window, so 0 and false.
namespace foreground {
namespace {
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* connection()
{
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first window in a WINDOW property of window; 0 when there is none.
xcb_window_t windowProperty(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    const xcb_atom_t property = atom(c, name);
    if (property == XCB_ATOM_NONE)
        return 0;
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window manager that follows the desktop conventions names its check
// window on the root window; without one the X focus is all there is.
bool conventionalManager(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_window_t check = windowProperty(c, root, "_NET_SUPPORTING_WM_CHECK");
    return check != 0 && windowProperty(c, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

// The server's time now: a window manager may refuse an activation that
// seems older than the user's last action. Taken on a connection of its own
// from the change of a property, as the protocol offers no clock; Qt's
// connection would swallow the event. 0 (the protocol's "now") on failure.
xcb_timestamp_t serverTime()
{
    xcb_connection_t* own = xcb_connect(nullptr, nullptr);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    if (!xcb_connection_has_error(own)) {
        const xcb_window_t window = xcb_generate_id(own);
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(own, XCB_COPY_FROM_PARENT, window, rootOf(own), -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_change_property(own, XCB_PROP_MODE_APPEND, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(own);
        while (xcb_generic_event_t* event = xcb_wait_for_event(own)) {
            const bool found = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
            if (found)
                time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            if (found)
                break;
        }
    }
    xcb_disconnect(own);
    return time;
}
} // namespace

Handle active()
{
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    const xcb_window_t root = rootOf(c);
    if (conventionalManager(c, root))
        if (const xcb_window_t window = windowProperty(c, root, "_NET_ACTIVE_WINDOW"))
            return window;
    const Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // None and PointerRoot are no window.
    return focus && focus->focus != XCB_NONE && focus->focus != XCB_INPUT_FOCUS_POINTER_ROOT && focus->focus != root
               ? focus->focus
               : 0;
}

bool giveBack(Handle handle)
{
    xcb_connection_t* c = connection();
    const auto window = xcb_window_t(handle);
    if (!c || window == 0 || Handle(window) != handle)
        return false;
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes)
        return false; // gone
    const xcb_window_t root = rootOf(c);
    if (conventionalManager(c, root)) {
        // Source 2: on the user's behalf, as a pager or task bar asks.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(c, "_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        message.data.data32[1] = serverTime();
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return false;
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
}

Qt::WindowFlags aboveFullScreen()
{
    // A window manager may stack an active full-screen window above every
    // "keep above" window; one it does not manage it leaves where it is.
    return connection() ? Qt::X11BypassWindowManagerHint : Qt::WindowFlags();
}

} // namespace foreground
