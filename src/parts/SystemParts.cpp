// The Linux implementations, wired once.
#include "parts/SystemParts.h"

#include "timing/TickSound.h"

namespace ostrel::parts {

// The sound takes the address of `priority`, which is declared before it in the class and so is
// already constructed.
SystemParts::SystemParts(const std::string& applicationName, const std::string& soundDevice)
    : sound(soundDevice, timing::kTickSound, timing::kBeepFrequencyHz, timing::kBeepDuration, &priority),
      pulseLogs(os::linux_log::PulseLogFile::defaultFolder(applicationName)) {}

}  // namespace ostrel::parts
