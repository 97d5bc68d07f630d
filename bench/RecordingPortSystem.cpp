// The benchmark's system: the Linux one, less its serial port and its loudspeaker.
#include "bench/RecordingPortSystem.h"

namespace ostrel::bench {

// ALSA's "null" plugin takes the samples and plays nothing, through the same calls as a card.
constexpr const char* kSilentDevice = "null";

RecordingPortSystem::RecordingPortSystem(const std::string& settingsFile, std::size_t capacity,
                                         std::size_t probeCapacity)
    : system_("ostrelo", kSilentDevice),
      settings_(settingsFile, system_.files),
      messages_("ostrelo"),
      line_(capacity, probeCapacity) {}

timing::EngineServices RecordingPortSystem::engineServices() {
    const timing::EngineServices real = system_.engineServices();
    return {real.clock, line_, real.sound, real.priority, real.kernelClock};
}

ui::WindowServices RecordingPortSystem::windowServices() {
    return {{line_, system_.clock, system_.kernelClock, system_.pulseLogs, system_.lineEchoes, system_.portNodes,
             engineServices()},
            settings_,
            system_.ports,
            messages_,
            timers_,
            system_.files};
}

}  // namespace ostrel::bench
