// The application's help command: F1 in any window.
#pragma once

#include <string>

#include "platform/Dialog.h"
#include "platform/Platform.h"

namespace ostrel::app {

class HelpCommand {
public:
    static constexpr const char* kLaunchFailedMessage = "Failed to launch help.";

    HelpCommand(platform::Platform& platform, std::string helpFile)
        : platform_(platform), helpFile_(std::move(helpFile)) {}

    // The help file beside the executable: its name with the extension ".HLP".
    static std::string helpFileBesideExecutable(const std::string& executableDir,
                                                const std::string& applicationName);

    // Asks the help viewer for `topic`; where it cannot be started, says so
    // in a message box owned by `window`.
    void operator()(platform::Dialog& window, unsigned topic) const;

private:
    platform::Platform& platform_;
    std::string helpFile_;
};

}  // namespace ostrel::app
