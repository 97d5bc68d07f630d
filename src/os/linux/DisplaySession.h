// Whether the process can show a window at all, asked before Qt is started:
// without a display server Qt aborts the process.
#pragma once

#include <functional>
#include <string>

namespace ostrel::os {

// Reads an environment variable: nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// @return "" when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform that needs neither (offscreen, vnc ...).
// Otherwise the one-line reason, without the program's name.
std::string missingDisplayReason(const EnvironmentReader& environment);

// The same, from the process's environment.
std::string missingDisplayReason();

}  // namespace ostrel::os
