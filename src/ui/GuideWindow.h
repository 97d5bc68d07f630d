// The user's guide in a window of its own: F1's help on Linux, where the guide is a
// Markdown file under /usr/share/doc rather than a help file with topics.
#pragma once

#include <string>

#include <QObject>
#include <QPointer>
#include <QTextBrowser>

#include "os/HelpViewer.h"

class QUrl;
class QWidget;

namespace ostrel::ui {

class GuideWindow : public QObject, public os::HelpViewer {
public:
    // `title`: the window's caption.
    explicit GuideWindow(std::string title);
    ~GuideWindow() override;

    // Shows the Markdown file `guideFile` in one non-modal window, raised again on
    // each request; `topic` is not used: the guide is one page. The window belongs
    // to the modal window that asked, if any, so that it takes input beside it,
    // and passes to that window's owner when it ends.
    // @return false when the file cannot be read, and then shows nothing.
    bool show(const std::string& guideFile, unsigned topic) override;

    // The window, once shown: nullptr before.
    QTextBrowser* window() const { return window_; }

    // What a click on `link` does: a heading of the guide is scrolled to the
    // top, another Markdown file beside it is shown in its place, and anything
    // else goes to the desktop. @return false when nothing could take it.
    bool follow(const QUrl& link);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes `owner` (nullptr: none) the window's parent, keeping its place and whether it shows.
    void moveTo(QWidget* owner);
    bool scrollToHeading(const QString& anchor);

    std::string title_;
    // Owned by its parent while it has one, by this object otherwise.
    QPointer<QTextBrowser> window_;
};

}  // namespace ostrel::ui
