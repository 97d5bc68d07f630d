// Opening a port as Start does, and trying it as the setup check does.
#include "run/PortOpening.h"

#include "status/PortFailureText.h"

namespace ostrel::run {

// Takes the opening steps in order, stops at the first that fails and names it with its error. The
// setup check goes through the same openForRun as a run does, then reads the lines and closes the
// port. A valid handle comes back even when asserting DTR failed, so whoever calls openForRun has
// to close it.
HeldPort openForRun(os::SerialLine& line, const std::string& portName) {
    const os::PortOpenResult opened = line.open(portName);
    if (opened.handle == os::INVALID_HANDLE_VALUE)
        return {os::INVALID_HANDLE_VALUE, {PortOpening::Failure::Open, opened.error}};
    if (const int error = line.raiseDtr(opened.handle); error != 0)
        return {opened.handle, {PortOpening::Failure::AssertDtr, error}};
    return {opened.handle, {}};
}

PortOpening tryPortAsStart(os::SerialLine& line, const std::string& portName) {
    const HeldPort held = openForRun(line, portName);
    PortOpening outcome = held.outcome;
    if (outcome.failure == PortOpening::Failure::None)
        if (const int error = line.probeLines(held.handle); error != 0)
            outcome = {PortOpening::Failure::ReadLines, error};
    // Decided by the handle and not by the outcome, because a port whose later step failed is
    // still open.
    if (held.handle != os::INVALID_HANDLE_VALUE)
        line.close(held.handle);
    return outcome;
}

std::string portOpeningText(const PortOpening& opening, const std::string& devicePath) {
    const char* first = opening.failure == PortOpening::Failure::Open ? "Unable to open com port"
                                                                      : "Unable to configure the serial port";
    return std::string(first) + ": " + status::portFailureText(devicePath, opening.error);
}

}  // namespace ostrel::run
