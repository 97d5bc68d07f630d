// The real Linux platform with the serial port replaced by a recording line,
// for the window (Start asserts DTR through the platform) and for the pulse
// engine alike, and the tick played on ALSA's silent "null" device.
#pragma once

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>

#include "bench/RecordingLine.h"
#include "platform/LinuxPlatform.h"
#include "platform/linux/AlsaSound.h"

namespace ostrel::bench {

class RecordingPortPlatform : public platform::LinuxPlatform {
public:
    // `capacity`, `probeCapacity`: the DTR calls and probes the recording line has room for.
    RecordingPortPlatform(std::unique_ptr<platform::SettingsStore> settings, std::size_t capacity,
                          std::size_t probeCapacity);

    platform::PortOpenResult openPort(const std::string& portName) override;
    // @return 0, or the errno the recording line gives a handle it did not open.
    int setDtr(platform::PortHandle port, bool asserted) override {
        return asserted ? line_.raiseDtr(port) : line_.lowerDtr(port);
    }
    void closePort(platform::PortHandle /*port*/) override {}

    // The real clock, priority and kernel clock; the recording line; the silent sound.
    platform::EngineServices engineServices() override;

    RecordingLine& line() { return line_; }
    platform::SoundOutput& sound() { return sound_; }
    // False when ALSA has no "null" device: the tick is then a no-op.
    bool tickDeviceOpen() const { return sound_.isOpen(); }

private:
    RecordingLine line_;
    platform::linux_sound::AlsaSound sound_;
};

}  // namespace ostrel::bench
