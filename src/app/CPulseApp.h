// The application object: process start-up, the settings store, the main
// window run modally, and the help command.
#pragma once

#include <memory>
#include <string>

#include <QApplication>

#include "dialog/MessageBoxes.h"
#include "dialog/WindowTimers.h"
#include "parts/SystemParts.h"
#include "settings/SettingsStore.h"
#include "ui/GuideWindow.h"

class CPulseApp {
public:
    // Records the constructing thread as the main thread and takes the
    // application name from the executable's base name.
    CPulseApp(int& argc, char** argv);
    ~CPulseApp();

    // Runs the main window modally. @return false: the process ends with the window.
    bool InitInstance();
    // The metrics file each run writes (--metrics); "" for none. Before InitInstance().
    void setMetricsFile(std::string path) { metricsFile_ = std::move(path); }

    const std::string& applicationName() const { return applicationName_; }

private:
    QApplication qtApplication_;
    std::string applicationName_;
    ostrel::parts::SystemParts system_;
    ostrel::settings::SettingsStore settings_;
    ostrel::dialog::QtMessageBoxes messages_;
    // F1's user's guide; made after messages_, as the help command uses both.
    ostrel::ui::GuideWindow guide_;
    ostrel::dialog::QtWindowTimers timers_;
    std::string metricsFile_;
};
