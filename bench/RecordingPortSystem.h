// The real Linux system with the serial port replaced by a recording line, for
// the window (Start asserts DTR through it) and for the pulse engine alike, and
// the tick played on ALSA's silent "null" device.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "bench/RecordingLine.h"
#include "dialog/MessageBoxes.h"
#include "dialog/WindowTimers.h"
#include "os/linux/sound/AlsaSound.h"
#include "parts/SystemParts.h"
#include "settings/SettingsStore.h"
#include "ui/WindowServices.h"

namespace ostrel::bench {

class RecordingPortSystem {
public:
    // The settings file is `settingsFile`. `capacity`, `probeCapacity`: the DTR
    // calls and probes the recording line has room for.
    RecordingPortSystem(const std::string& settingsFile, std::size_t capacity, std::size_t probeCapacity);

    // The real clock, priority and kernel clock; the recording line; the silent sound.
    timing::EngineServices engineServices();
    ui::WindowServices windowServices();

    RecordingLine& line() { return line_; }
    os::SoundOutput& sound() { return system_.sound; }
    os::UtcClock& clock() { return system_.clock; }
    // False when ALSA has no "null" device: the tick is then a no-op.
    bool tickDeviceOpen() const { return system_.sound.isOpen(); }

private:
    parts::SystemParts system_;
    settings::SettingsStore settings_;
    dialog::QtMessageBoxes messages_;
    dialog::QtWindowTimers timers_;
    RecordingLine line_;
};

}  // namespace ostrel::bench
