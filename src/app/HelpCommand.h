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

    // The help file beside the executable: its name with the extension ".HLP".
    static std::string helpFileBesideExecutable(const std::string& executableDir,
                                                const std::string& applicationName);

    // Asks the help viewer for `topic`; where it cannot be started, says so
    // in a message box owned by `window`.
    void operator()(dialog::Dialog& window, unsigned topic) const;

private:
    os::HelpViewer& viewer_;
    dialog::MessageBoxes& messages_;
    std::string helpFile_;
};

}  // namespace ostrel::app
