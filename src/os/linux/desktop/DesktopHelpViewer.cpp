// Hands the help file to the desktop.
#include "os/linux/desktop/DesktopHelpViewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ostrel::os::linux_help {

bool DesktopHelpViewer::show(const std::string& helpFile, unsigned /*topic*/) {
    const QFileInfo file(QString::fromStdString(helpFile));
    return file.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace ostrel::os::linux_help
