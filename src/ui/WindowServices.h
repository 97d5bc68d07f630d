// What the main window reaches outside itself: the run's services, the
// settings, the port list, the window side's message boxes and timers, and the
// files it reads whole (the pulse log's day, for its picture).
#pragma once

#include "dialog/MessageBoxes.h"
#include "dialog/WindowTimers.h"
#include "os/PortList.h"
#include "os/WholeFiles.h"
#include "run/RunServices.h"
#include "settings/SettingsStore.h"

namespace ostrel::ui {

struct WindowServices {
    run::RunServices run;
    settings::SettingsStore& settings;
    os::PortList& ports;
    dialog::MessageBoxes& messages;
    dialog::WindowTimers& timers;
    os::WholeFiles& files;
};

}  // namespace ostrel::ui
