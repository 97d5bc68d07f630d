// Wires the platform operations to their Linux and Qt implementations.
#include "platform/LinuxPlatform.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

#include "platform/Dialog.h"
#include "platform/linux/AdjtimexClock.h"
#include "platform/linux/PulseLogFile.h"
#include "timing/TickSound.h"

namespace ostrel::platform {

LinuxPlatform::LinuxPlatform(std::string applicationName, std::unique_ptr<SettingsStore> settings)
    : applicationName_(std::move(applicationName)),
      settings_(std::move(settings)),
      sound_("default", timing::kTickSound, timing::kBeepFrequencyHz, timing::kBeepDuration),
      kernelClock_(std::make_unique<linux_clock::AdjtimexClock>()) {}

LinuxPlatform::~LinuxPlatform() = default;

PortOpenResult LinuxPlatform::openPort(const std::string& portName) {
    return linux_serial::openSerialDevice(linux_serial::devicePathForPort(portName));
}

void LinuxPlatform::closePort(PortHandle port) { linux_serial::closeSerialDevice(port); }

void LinuxPlatform::setTimer(Dialog& window, unsigned id, std::chrono::milliseconds interval) {
    window.startWindowTimer(id, interval);
}

void LinuxPlatform::killTimer(Dialog& window, unsigned id) { window.stopWindowTimer(id); }

void LinuxPlatform::messageBox(QWidget& owner, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(applicationName_), QString::fromStdString(text),
                    QMessageBox::Ok, &owner);
    box.exec();
}

std::unique_ptr<PulseLog> LinuxPlatform::createPulseLog(const std::string& headerLine) {
    return std::make_unique<linux_log::PulseLogFile>(linux_log::PulseLogFile::defaultFolder(applicationName_),
                                                     headerLine);
}

EngineServices LinuxPlatform::engineServices() { return {clock_, line_, sound_, priority_, *kernelClock_}; }

// The help file's format has no viewer of its own on Linux: the desktop's
// handler for the file is the best there is, and only for a file that exists.
bool LinuxPlatform::launchHelp(const std::string& helpFile, unsigned /*topic*/) {
    const QFileInfo file(QString::fromStdString(helpFile));
    return file.isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace ostrel::platform
