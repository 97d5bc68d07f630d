// Whether a display server answers, asked by connecting to it as Qt would.
#pragma once

#include <string>

#include "os/linux/desktop/DisplaySession.h"

namespace ostrel::os::linux_display {

// Connects to the server that `server` names through the environment (DISPLAY for
// X11, WAYLAND_DISPLAY for Wayland) and disconnects at once.
// @return "" when it answered, else why not, in words for the user.
std::string connectionFailure(DisplayServer server);

}  // namespace ostrel::os::linux_display
