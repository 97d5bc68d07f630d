// Routes a help request to the viewer, or to the message that it failed.
#include "app/HelpCommand.h"

namespace ostrel::app {

std::string HelpCommand::userGuideFor(const std::string& executableDir) {
    // The package's name, not the executable's: a renamed copy reads the same guide.
    return executableDir + "/../share/doc/ostrelo/user-guide.md";
}

void HelpCommand::operator()(dialog::Dialog& window, unsigned topic) const {
    if (!viewer_.show(helpFile_, topic))
        messages_.show(window, kLaunchFailedMessage);
}

}  // namespace ostrel::app
