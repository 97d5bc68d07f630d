// Echo readers for open ports: the PPS line discipline for DCD, else the modem-line wait.
#include "os/linux/serial/LinuxLineEchoes.h"

#include "os/linux/serial/ModemWaitEchoReader.h"
#include "os/linux/serial/PpsEchoReader.h"

namespace ostrel::os::linux_serial {

EchoOpening LinuxLineEchoes::open(PortHandle port, const std::string& devicePath, EchoInput input) {
    EchoOpening opening;
    if (input == EchoInput::Dcd) {
        int error = 0;
        std::string why;
        // Only the text in `why` outlives a failed attach; this block's `error` is dropped.
        if (auto reader = PpsEchoReader::attach(port, devicePath, error, why)) {
            opening.reader = std::move(reader);
            return opening;
        }
        // Stays in the result whatever the modem-line wait does next, so a reader and a reason can
        // come together.
        opening.fallbackReason = why + "; DCD is timed at the wake-up instead, more coarsely";
    }
    int error = 0;
    // May block the caller for about 20 ms, while a change latched by the port's own opening is
    // taken.
    if (auto reader = ModemWaitEchoReader::attach(port, input, error)) {
        opening.reader = std::move(reader);
        return opening;
    }
    // The errno of the modem-line wait, also for DCD.
    opening.error = error;
    return opening;
}

}  // namespace ostrel::os::linux_serial
