// The benchmark's platform: the Linux one, less its serial port and its loudspeaker.
#include "bench/RecordingPortPlatform.h"

#include <cerrno>

#include "timing/TickSound.h"

namespace ostrel::bench {

// ALSA's "null" plugin takes the samples and plays nothing, through the same calls as a card.
constexpr const char* kSilentDevice = "null";

RecordingPortPlatform::RecordingPortPlatform(std::unique_ptr<platform::SettingsStore> settings,
                                             std::size_t capacity, std::size_t probeCapacity)
    : LinuxPlatform("ostrelo", std::move(settings)),
      line_(capacity, probeCapacity),
      sound_(kSilentDevice, timing::kTickSound, timing::kBeepFrequencyHz, timing::kBeepDuration) {}

platform::PortOpenResult RecordingPortPlatform::openPort(const std::string& portName) {
    if (portName == RecordingLine::kPortName)
        return {RecordingLine::kHandle, 0};
    return {platform::INVALID_HANDLE_VALUE, ENOENT};
}

platform::EngineServices RecordingPortPlatform::engineServices() {
    const platform::EngineServices real = LinuxPlatform::engineServices();
    return {real.clock, line_, sound_, real.priority, real.kernelClock};
}

}  // namespace ostrel::bench
