// Routes a help request to the viewer, or to the message that it failed.
#include "app/HelpCommand.h"

namespace ostrel::app {

std::string HelpCommand::helpFileBesideExecutable(const std::string& executableDir,
                                                  const std::string& applicationName) {
    return executableDir + "/" + applicationName + ".HLP";
}

void HelpCommand::operator()(dialog::Dialog& window, unsigned topic) const {
    if (!viewer_.show(helpFile_, topic))
        messages_.show(window, kLaunchFailedMessage);
}

}  // namespace ostrel::app
