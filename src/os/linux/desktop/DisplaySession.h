// Whether the process can show a window at all, asked before Qt is started:
// without a display server Qt aborts the process.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ostrel::os {

// Reads an environment variable: nullptr when it is not set.
using EnvironmentReader = std::function<const char*(const char* name)>;

// @return "" when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform that needs neither (offscreen, vnc ...).
// Otherwise the one-line reason, without the program's name.
std::string missingDisplayReason(const EnvironmentReader& environment);

// The same, from the process's environment.
std::string missingDisplayReason();

enum class DisplayServer { X11, Wayland };

// The display servers Qt will try, in its order: those that QT_QPA_PLATFORM lists,
// or unset, Wayland where WAYLAND_DISPLAY is set and then X11 where DISPLAY is.
// Empty when QT_QPA_PLATFORM lists a platform that needs none (offscreen ...).
std::vector<DisplayServer> displayServersToTry(const EnvironmentReader& environment);

// Connects to `server`: "" when it answers, else why not ("no X server answers there").
using DisplayProbe = std::function<std::string(DisplayServer server)>;

// Asked once a display is set, before Qt is started, which aborts where none of the
// servers it tries answers. @return "" when one answers; else the one-line reason,
// without the program's name, naming each display tried ("DISPLAY=:99 (no X
// server answers there)") and what to do.
std::string unreachableDisplayReason(const EnvironmentReader& environment, const DisplayProbe& probe);

}  // namespace ostrel::os
