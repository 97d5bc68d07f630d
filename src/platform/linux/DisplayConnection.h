// Whether a display server answers, asked by connecting to it as Qt would.
#pragma once

#include <string>

#include "platform/DisplaySession.h"

namespace ostrel::platform::linux_display {

// Connects to the server that `server` names through the environment (DISPLAY for
// X11, WAYLAND_DISPLAY for Wayland) and disconnects at once.
// @return "" when it answered, else why not, in words for the user.
std::string connectionFailure(DisplayServer server);

}  // namespace ostrel::platform::linux_display
