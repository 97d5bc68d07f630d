// The desktop's viewer for the help file.
#pragma once

#include <string>

namespace ostrel::os {

class HelpViewer {
public:
    virtual ~HelpViewer() = default;

    // Asks the viewer for `topic` of `helpFile`.
    // @return false when the viewer cannot be started or cannot open the file.
    virtual bool show(const std::string& helpFile, unsigned topic) = 0;
};

}  // namespace ostrel::os
