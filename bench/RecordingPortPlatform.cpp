// The recording port double of the benchmark.
#include "bench/RecordingPortPlatform.h"

#include <cerrno>

namespace ostrel::bench {

RecordingPortPlatform::RecordingPortPlatform(std::unique_ptr<platform::SettingsStore> settings,
                                             std::size_t capacity)
    : LinuxPlatform("ostrelo", std::move(settings)),
      changes_(std::make_unique<DtrChange[]>(capacity)),  // value-initialised: every page written
      capacity_(capacity) {}

platform::PortOpenResult RecordingPortPlatform::openPort(const std::string& portName) {
    if (portName == kPortName)
        return {kHandle, 0};
    return {platform::INVALID_HANDLE_VALUE, ENOENT};
}

}  // namespace ostrel::bench
