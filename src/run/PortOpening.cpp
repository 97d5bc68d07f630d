// Opening a port as Start does, and trying it as the setup check does.
#include "run/PortOpening.h"

#include "status/PortFailureText.h"

namespace ostrel::run {

// Stops at the first step that fails and reports that step with its errno. The caller owns the
// handle returned and must close it, even when the outcome is a failure.
HeldPort openForRun(os::SerialLine& line, const std::string& portName) {
    const os::PortOpenResult opened = line.open(portName);
    if (opened.handle == os::INVALID_HANDLE_VALUE)
        return {os::INVALID_HANDLE_VALUE, {PortOpening::Failure::Open, opened.error}};
    // The handle goes back with the failure: dropping it here would leave the port open with no
    // one to close it.
    if (const int error = line.raiseDtr(opened.handle); error != 0)
        return {opened.handle, {PortOpening::Failure::AssertDtr, error}};
    return {opened.handle, {}};
}

PortOpening tryPortAsStart(os::SerialLine& line, const std::string& portName) {
    const HeldPort held = openForRun(line, portName);
    PortOpening outcome = held.outcome;
    // Probed only after both steps succeeded, so an earlier failure is never overwritten by a
    // later one.
    if (outcome.failure == PortOpening::Failure::None)
        if (const int error = line.probeLines(held.handle); error != 0)
            outcome = {PortOpening::Failure::ReadLines, error};
    // Tests the handle, not the outcome: after AssertDtr or ReadLines failed the port is still
    // open and must be released, while after Open failed there is nothing to close.
    if (held.handle != os::INVALID_HANDLE_VALUE)
        line.close(held.handle);
    return outcome;
}

namespace {

// Each failure's first words: in a line, and as the window's message box says them.
struct FailureWords {
    const char* line;
    const char* message;
};

// AssertDtr and ReadLines share the second wording. None would get it too, so ask only for an
// opening that failed.
FailureWords failureWords(PortOpening::Failure failure) {
    if (failure == PortOpening::Failure::Open)
        return {"Unable to open com port",
                "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing."};
    return {"Unable to configure the serial port", "Unable to configure the serial port"};
}

}  // namespace

std::string portOpeningText(const PortOpening& opening, const std::string& devicePath) {
    return std::string(failureWords(opening.failure).line) + ": " + status::portFailureText(devicePath, opening.error);
}

std::string portOpeningMessage(const PortOpening& opening, const std::string& devicePath) {
    return std::string(failureWords(opening.failure).message) + '\n' +
           status::portFailureText(devicePath, opening.error);
}

}  // namespace ostrel::run
