// Reads the environment for a display server the way Qt's platform plugins do.
#include "os/linux/desktop/DisplaySession.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace ostrel::os {
namespace {

// Decides from the environment whether a window can be shown. The missing-display check looks at
// the variables alone, while the unreachable-display check builds the list of servers to try and
// probes them in order until one answers. A variable that is set but empty counts as unset
// throughout.
bool isSet(const char* value) { return value && *value; }

// Qt's X11 and Wayland plugins need a display server; the others (offscreen,
// minimal, vnc, linuxfb, eglfs ...) draw elsewhere.
bool needsDisplayServer(std::string_view plugin) { return plugin == "xcb" || plugin.starts_with("wayland"); }

// QT_QPA_PLATFORM is a ';'-separated list of plugins to try, each with
// ':'-separated options; unset means Qt's default, which is X11 or Wayland.
bool anyPluginWithoutDisplay(std::string_view platforms) {
    // For "xcb:a;offscreen" the first round cuts out "xcb", which needs a server, and drops six
    // characters; the second finds "offscreen" and returns true.
    while (!platforms.empty()) {
        const std::size_t end = platforms.find(';');
        const std::string_view entry = platforms.substr(0, end);
        const std::string_view plugin = entry.substr(0, entry.find(':'));
        // An empty entry, as in ";xcb", names no plugin and must not pass for one that needs no
        // display.
        if (!plugin.empty() && !needsDisplayServer(plugin))
            return true;
        // The last entry has no ';' after it. Going on would add 1 to npos, which wraps to 0, and
        // the loop would never end.
        if (end == std::string_view::npos)
            break;
        platforms.remove_prefix(end + 1);
    }
    return false;
}

// Where each plugin's server is named; a plugin that needs none has no entry.
std::optional<DisplayServer> serverOf(std::string_view plugin) {
    // These tests must match needsDisplayServer: a plugin known only there would neither count as
    // free of a display nor have its server tried.
    if (plugin == "xcb")
        return DisplayServer::X11;
    if (plugin.starts_with("wayland"))
        return DisplayServer::Wayland;
    return std::nullopt;
}

const char* variableOf(DisplayServer server) { return server == DisplayServer::X11 ? "DISPLAY" : "WAYLAND_DISPLAY"; }

}  // namespace

std::vector<DisplayServer> displayServersToTry(const EnvironmentReader& environment) {
    std::vector<DisplayServer> servers;
    // A server keeps its first place and is listed once: "wayland;wayland-egl;xcb" gives Wayland,
    // then X11.
    const auto add = [&servers](DisplayServer server) {
        if (std::find(servers.begin(), servers.end(), server) == servers.end())
            servers.push_back(server);
    };
    const char* platforms = environment("QT_QPA_PLATFORM");
    if (!isSet(platforms)) {
        if (isSet(environment("WAYLAND_DISPLAY")))
            add(DisplayServer::Wayland);
        if (isSet(environment("DISPLAY")))
            add(DisplayServer::X11);
        return servers;
    }
    if (anyPluginWithoutDisplay(platforms))
        return {};
    for (std::string_view list = platforms; !list.empty();) {
        const std::size_t end = list.find(';');
        const std::string_view entry = list.substr(0, end);
        // The server's own variable is not checked here, so a listed plugin has its server tried
        // even where that variable is unset.
        if (const std::optional<DisplayServer> server = serverOf(entry.substr(0, entry.find(':'))))
            add(*server);
        if (end == std::string_view::npos)
            break;
        list.remove_prefix(end + 1);
    }
    return servers;
}

std::string unreachableDisplayReason(const EnvironmentReader& environment, const DisplayProbe& probe) {
    std::string tried;
    for (const DisplayServer server : displayServersToTry(environment)) {
        const std::string failure = probe(server);
        // One server that answers is enough; failures gathered before it are dropped.
        if (failure.empty())
            return {};
        const char* variable = variableOf(server);
        // Null when the plugin list asked for a server whose variable is unset; the text then
        // reads "DISPLAY=" with nothing after it.
        const char* value = environment(variable);
        tried +=
            (tried.empty() ? "" : "; ") + std::string(variable) + '=' + (value ? value : "") + " (" + failure + ')';
    }
    // Nothing was tried, so there is no failure to report; unset variables are
    // missingDisplayReason's concern.
    if (tried.empty())
        return {};
    return "cannot reach the display to show its window: " + tried +
           ". Run it in a desktop session, set DISPLAY or WAYLAND_DISPLAY to one that runs, or use --headless";
}

std::string missingDisplayReason(const EnvironmentReader& environment) {
    if (isSet(environment("DISPLAY")) || isSet(environment("WAYLAND_DISPLAY")))
        return {};
    const char* platforms = environment("QT_QPA_PLATFORM");
    // The isSet test must come first, since a string_view cannot be made from a null pointer.
    if (isSet(platforms) && anyPluginWithoutDisplay(platforms))
        return {};
    return "needs a desktop session (X11 or Wayland) to show its window, but neither DISPLAY nor "
           "WAYLAND_DISPLAY is set";
}

std::string missingDisplayReason() {
    return missingDisplayReason([](const char* name) -> const char* { return std::getenv(name); });
}

}  // namespace ostrel::os
