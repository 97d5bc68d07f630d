// The user's guide in a window of its own: F1's help on Linux, where the guide is a
// Markdown file under /usr/share/doc rather than a help file with topics.
#pragma once

#include <memory>
#include <string>

#include "os/HelpViewer.h"

class QTextBrowser;

namespace ostrel::ui {

class GuideWindow : public os::HelpViewer {
public:
    // `title`: the window's caption.
    explicit GuideWindow(std::string title);
    ~GuideWindow() override;

    // Shows the Markdown file `guideFile` in one non-modal window, raised again on
    // each request; `topic` is not used: the guide is one page.
    // @return false when the file cannot be read, and then shows nothing.
    bool show(const std::string& guideFile, unsigned topic) override;

    // The window, once shown: nullptr before.
    QTextBrowser* window() const { return window_.get(); }

private:
    std::string title_;
    std::unique_ptr<QTextBrowser> window_;
};

}  // namespace ostrel::ui
