// The sound and desktop checks: can the tick play, and can the window open.
#pragma once

#include <string>

#include "check/CheckReport.h"
#include "check/FixFacts.h"

namespace ostrel::check {

// ok when the sound device `deviceName` opened for the tick and beep; warn when
// not (the pulses do not need it): that the machine has no sound device at all
// when that is the cause, else the command that lists the devices that play and,
// where a user session runs, the one that restarts the sound service.
CheckLine soundCheck(bool opened, const std::string& deviceName, const FixFacts& facts);

struct DesktopFacts {
    std::string display;                  // DISPLAY, or ""
    std::string waylandDisplay;           // WAYLAND_DISPLAY, or ""
    std::string qtPlatform;               // QT_QPA_PLATFORM, or ""
    std::string missingReason;            // why no window can open; "" when one can
    bool waylandPluginInstalled = false;  // Qt's Wayland platform (qt6-wayland)
};

// ok for an X11 or Wayland session the window can use (or a Qt platform that
// needs neither); warn when the window cannot open, which the headless run does
// not need, or when a Wayland-only session lacks Qt's Wayland platform.
CheckLine desktopCheck(const DesktopFacts& facts);

}  // namespace ostrel::check
