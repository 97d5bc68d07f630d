// The application's help command: F1 in any window.
#pragma once

#include <string>

#include "dialog/Dialog.h"
#include "dialog/MessageBoxes.h"
#include "os/HelpViewer.h"

namespace ostrel::app {

class HelpCommand {
public:
    static constexpr const char* kLaunchFailedMessage = "Failed to launch help.";

    HelpCommand(os::HelpViewer& viewer, dialog::MessageBoxes& messages, std::string helpFile)
        : viewer_(viewer), messages_(messages), helpFile_(std::move(helpFile)) {}

    // The user's guide where the package installs it beside the executable's
    // folder: <dir>/../share/doc/ostrelo/user-guide.md (/usr/share/doc/... for /usr/bin).
    static std::string userGuideFor(const std::string& executableDir);

    // Asks the help viewer for `topic`; where it cannot be started, says so
    // in a message box owned by `window`.
    void operator()(dialog::Dialog& window, unsigned topic) const;

private:
    os::HelpViewer& viewer_;
    dialog::MessageBoxes& messages_;
    std::string helpFile_;
};

}  // namespace ostrel::app
