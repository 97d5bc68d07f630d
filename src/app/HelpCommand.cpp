// Routes a help request to the viewer, or to the message that it failed.
#include "app/HelpCommand.h"

namespace ostrel::app {

std::string HelpCommand::helpFileBesideExecutable(const std::string& executableDir,
                                                  const std::string& applicationName) {
    return executableDir + "/" + applicationName + ".HLP";
}

void HelpCommand::operator()(platform::Dialog& window, unsigned topic) const {
    if (!platform_.launchHelp(helpFile_, topic))
        platform_.messageBox(window, kLaunchFailedMessage);
}

}  // namespace ostrel::app
