// Reads the environment for a display server the way Qt's platform plugins do.
#include "os/linux/DisplaySession.h"

#include <cstdlib>
#include <string_view>

namespace ostrel::os {
namespace {

bool isSet(const char* value) { return value && *value; }

// Qt's X11 and Wayland plugins need a display server; the others (offscreen,
// minimal, vnc, linuxfb, eglfs ...) draw elsewhere.
bool needsDisplayServer(std::string_view plugin) { return plugin == "xcb" || plugin.starts_with("wayland"); }

// QT_QPA_PLATFORM is a ';'-separated list of plugins to try, each with
// ':'-separated options; unset means Qt's default, which is X11 or Wayland.
bool anyPluginWithoutDisplay(std::string_view platforms) {
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        const std::string_view entry = platforms.substr(0, end);
        const std::string_view plugin = entry.substr(0, entry.find(':'));
        if (!plugin.empty() && !needsDisplayServer(plugin))
            return true;
        if (end == std::string_view::npos)
            break;
        platforms.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

std::string missingDisplayReason(const EnvironmentReader& environment) {
    if (isSet(environment("DISPLAY")) || isSet(environment("WAYLAND_DISPLAY")))
        return {};
    const char* platforms = environment("QT_QPA_PLATFORM");
    if (isSet(platforms) && anyPluginWithoutDisplay(platforms))
        return {};
    return "needs a desktop session (X11 or Wayland) to show its window, but neither DISPLAY nor "
           "WAYLAND_DISPLAY is set";
}

std::string missingDisplayReason() {
    return missingDisplayReason([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace ostrel::os
