// Reads the guide and shows it with Qt's Markdown rendering; links within the
// guide scroll it, links out of it are opened by the desktop.
#include "ui/GuideWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QScrollBar>

#include "ui/GuideAnchors.h"

namespace ostrel::ui {
namespace {

// Enough for the guide's tables without wrapping, on a small laptop screen.
constexpr int kWidthPx = 760;
constexpr int kHeightPx = 640;

bool isMarkdown(const QFileInfo& file) { return file.suffix().compare(u"md", Qt::CaseInsensitive) == 0; }

}  // namespace

GuideWindow::GuideWindow(std::string title) : title_(std::move(title)) {}

GuideWindow::~GuideWindow() { delete window_.data(); }

bool GuideWindow::show(const std::string& guideFile, unsigned /*topic*/) {
    const QFileInfo file(QString::fromStdString(guideFile));
    if (!file.isFile() || !file.isReadable())
        return false;
    // A modal window blocks every window that is not its own: the guide is made
    // the own window of the one that asked, the innermost modal one.
    QWidget* owner = QApplication::activeModalWidget();
    if (!window_) {
        window_ = new QTextBrowser;
        window_->setOpenLinks(false);
        window_->setWindowTitle(QString::fromStdString(title_));
        window_->resize(kWidthPx, kHeightPx);
        connect(window_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { follow(link); });
        moveTo(owner);
    } else if (window_->parentWidget() != owner) {
        moveTo(owner);
    }
    window_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::MarkdownResource);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

bool GuideWindow::follow(const QUrl& link) {
    if (!window_)
        return false;
    // The browser hands a link within the page over resolved against the page.
    const QUrl target = window_->source().resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) == window_->source().adjusted(QUrl::RemoveFragment))
        return scrollToHeading(target.fragment());
    if (target.isLocalFile()) {
        const QFileInfo file(target.toLocalFile());
        if (!file.isFile())
            return false;
        if (isMarkdown(file)) {
            window_->setSource(QUrl::fromLocalFile(file.absoluteFilePath()), QTextDocument::MarkdownResource);
            return !target.hasFragment() || scrollToHeading(target.fragment());
        }
    }
    return QDesktopServices::openUrl(target);
}

bool GuideWindow::scrollToHeading(const QString& anchor) {
    const QTextBlock heading = headingBlock(*window_->document(), anchor);
    if (!heading.isValid())
        return false;
    const QRectF place = window_->document()->documentLayout()->blockBoundingRect(heading);
    window_->verticalScrollBar()->setValue(static_cast<int>(place.top()));
    return true;
}

// The owner's end (not a minimising, which the window manager tells) passes the
// guide on to the owner's own owner, before the owner may be destroyed with it.
bool GuideWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && !event->spontaneous() && window_ && watched == window_->parentWidget()) {
        QWidget* next = window_->parentWidget()->parentWidget();
        // The main window's end is the program's: the guide goes with it.
        if (!next)
            window_->hide();
        moveTo(next ? next->window() : nullptr);
    }
    return false;
}

void GuideWindow::moveTo(QWidget* owner) {
    if (QWidget* old = window_->parentWidget())
        old->removeEventFilter(this);
    const bool shown = window_->isVisible();
    const QRect place = window_->geometry();
    window_->setParent(owner, Qt::Window);
    if (owner) {
        owner->installEventFilter(this);
        window_->setGeometry(place);
    }
    if (shown)
        window_->show();
}

}  // namespace ostrel::ui
