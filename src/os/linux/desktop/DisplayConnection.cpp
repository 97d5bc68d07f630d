// One connection to the X server through libxcb, or to the Wayland compositor through
// libwayland-client, the libraries Qt's own platform plugins connect with.
#include "os/linux/desktop/DisplayConnection.h"

#include <wayland-client-core.h>
#include <xcb/xcb.h>

#include <cerrno>

#include "text/ErrorName.h"

namespace ostrel::os::linux_display {
namespace {

std::string x11Failure() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect never returns null: a failed attempt also yields a connection object that holds
    // the error. The error is read before the disconnect, which frees that object and must run on
    // failure too.
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    switch (error) {
        case 0:
            return {};
        case XCB_CONN_ERROR:
            return "no X server answers there, or it refused this user";
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "not a display name";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "the X server has no such screen";
        default:
            return "the X server closed the connection (xcb error " + std::to_string(error) + ")";
    }
}

std::string waylandFailure() {
    // Cleared so that an errno left by some earlier call is not reported as the reason for this
    // one.
    errno = 0;
    wl_display* display = wl_display_connect(nullptr);
    if (display != nullptr) {
        wl_display_disconnect(display);
        return {};
    }
    // Copied before the text is built, since later calls may change errno. If it is still 0,
    // ECONNREFUSED stands in, so a failure never reads as "success".
    const int error = errno != 0 ? errno : ECONNREFUSED;
    return "no Wayland compositor answers there: " + text::errnoText(error) + " (" + text::errnoName(error) + ")";
}

}  // namespace

std::string connectionFailure(DisplayServer server) {
    return server == DisplayServer::X11 ? x11Failure() : waylandFailure();
}

}  // namespace ostrel::os::linux_display
