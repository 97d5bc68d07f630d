// The help viewer on a Linux desktop: whatever the desktop opens the file with.
#pragma once

#include "os/HelpViewer.h"

namespace ostrel::os::linux_help {

class DesktopHelpViewer : public HelpViewer {
public:
    // The help file's format has no viewer of its own on Linux: the desktop's
    // handler for the file is the best there is, and only for a file that exists.
    // `topic` is not passed on.
    bool show(const std::string& helpFile, unsigned topic) override;
};

}  // namespace ostrel::os::linux_help
