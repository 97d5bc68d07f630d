// The lines that say what a run goes without: a port to drive, sound that plays.
// The window's status area and the headless output both show them, in these
// words. Pure: no clock, no device.
#pragma once

#include <string>

#include "os/UtcSample.h"

namespace ostrel::status {

// Why a run drives no port.
struct PortAbsence {
    enum class Cause {
        NotNamed,       // the port field is blank: the user asked for none
        NotOpened,      // the named port could not be opened
        NotConfigured,  // it opened, but DTR could not be asserted
    };
    Cause cause = Cause::NotNamed;
    std::string devicePath;  // the device that failed; unused for NotNamed
    int error = 0;           // the errno of the failure; unused for NotNamed
};

// "No port: tick and beep only", or "Port not opened: /dev/ttyUSB0: no such file
// or directory (ENOENT); tick and beep only" ("Port not configured: ..." likewise).
std::string noPortLine(const PortAbsence& absence);

// The same without its topic, as the status grid's Port row says it: "none: tick
// and beep only", "not opened: /dev/ttyUSB0: …; tick and beep only".
std::string portAbsenceWords(const PortAbsence& absence);

// "no sound: <problem>", for the sound device's `problem` as the sound output words
// it ("device "default" could not be opened: No such file or directory (ENOENT)").
std::string noSoundLine(const std::string& problem);

// "first pulse at 18:13:00 UTC, in 46 s": an armed run's first pulse, at
// `firstPulse`, as of `now`; the seconds left counted up, so that a waiting run
// never says "in 0 s".
std::string firstPulseWords(const os::UtcSample& firstPulse, const os::UtcSample& now);

}  // namespace ostrel::status
