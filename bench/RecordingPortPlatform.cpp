// The recording port double of the benchmark.
#include "bench/RecordingPortPlatform.h"

namespace ostrel::bench {

RecordingPortPlatform::RecordingPortPlatform(std::unique_ptr<platform::SettingsStore> settings,
                                             std::size_t capacity)
    : LinuxPlatform("ostrelo", std::move(settings)),
      changes_(std::make_unique<DtrChange[]>(capacity)),  // value-initialised: every page written
      capacity_(capacity) {}

platform::PortHandle RecordingPortPlatform::openPort(const std::string& portName) {
    return portName == kPortName ? kHandle : platform::INVALID_HANDLE_VALUE;
}

}  // namespace ostrel::bench
