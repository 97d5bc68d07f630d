// The application object: process start-up, the settings store, the main
// window run modally, and the help command.
#pragma once

#include <memory>
#include <string>

#include <QApplication>

#include "platform/LinuxPlatform.h"

class CPulseApp {
public:
    // Records the constructing thread as the main thread and takes the
    // application name from the executable's base name.
    CPulseApp(int& argc, char** argv);
    ~CPulseApp();

    // Runs the main window modally. @return false: the process ends with the window.
    bool InitInstance();

    const std::string& applicationName() const { return applicationName_; }

private:
    QApplication qtApplication_;
    std::string applicationName_;
    std::unique_ptr<ostrel::platform::LinuxPlatform> platform_;
};
