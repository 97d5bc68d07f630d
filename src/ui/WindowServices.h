// What the main window reaches outside itself: the run's services, the
// settings, the port list, and the window side's message boxes and timers.
#pragma once

#include "dialog/MessageBoxes.h"
#include "dialog/WindowTimers.h"
#include "os/PortList.h"
#include "run/RunServices.h"
#include "settings/SettingsStore.h"

namespace ostrel::ui {

struct WindowServices {
    run::RunServices run;
    settings::SettingsStore& settings;
    os::PortList& ports;
    dialog::MessageBoxes& messages;
    dialog::WindowTimers& timers;
};

}  // namespace ostrel::ui
