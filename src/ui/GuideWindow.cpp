// Reads the guide and shows it with Qt's Markdown rendering, links opened by the desktop.
#include "ui/GuideWindow.h"

#include <QFile>
#include <QTextBrowser>

namespace ostrel::ui {
namespace {

// Enough for the guide's tables without wrapping, on a small laptop screen.
constexpr int kWidthPx = 760;
constexpr int kHeightPx = 640;

}  // namespace

GuideWindow::GuideWindow(std::string title) : title_(std::move(title)) {}

GuideWindow::~GuideWindow() = default;

bool GuideWindow::show(const std::string& guideFile, unsigned /*topic*/) {
    QFile file(QString::fromStdString(guideFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    if (!window_) {
        window_ = std::make_unique<QTextBrowser>();
        window_->setOpenExternalLinks(true);
        window_->setWindowTitle(QString::fromStdString(title_));
        window_->resize(kWidthPx, kHeightPx);
    }
    window_->setMarkdown(text);
    window_->show();
    window_->raise();
    window_->activateWindow();
    return true;
}

}  // namespace ostrel::ui
