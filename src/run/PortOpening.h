// Start's steps on a serial port, shared by the run and by the setup check, so
// that the check passes a port exactly when Start can use it.
#pragma once

#include <string>

#include "os/PortHandle.h"
#include "os/SerialLine.h"

namespace ostrel::run {

// How opening the port went, and the first step that failed.
struct PortOpening {
    enum class Failure {
        None,
        Open,       // the exclusive open
        AssertDtr,  // putting DTR at its rest level (asserted)
        ReadLines,  // reading the modem lines back (the check only; changes nothing)
    };
    Failure failure = Failure::None;
    int error = 0;  // the errno of the failed step
};

// Start's steps: opens `portName` exclusively, exactly as typed, and asserts DTR,
// its rest level. `handle` is the port held, also when asserting failed (so that
// the failure can be told while no one else can take it); INVALID_HANDLE_VALUE
// when the open failed.
struct HeldPort {
    os::PortHandle handle = os::INVALID_HANDLE_VALUE;
    PortOpening outcome;
};
HeldPort openForRun(os::SerialLine& line, const std::string& portName);

// Start's steps, then the modem lines read back, then the port released: DTR is
// left asserted, where a run rests it and where opening a terminal puts it.
PortOpening tryPortAsStart(os::SerialLine& line, const std::string& portName);

// What Start says when `opening` failed on `devicePath`, in the headless run's
// words: "Unable to open com port: <device>: <reason>" for the open,
// "Unable to configure the serial port: <device>: <reason>" for the lines.
std::string portOpeningText(const PortOpening& opening, const std::string& devicePath);
// The window's words for the same: "Unable to open com port. Enter a valid port
// or a blank port name to disable DTR timing." or "Unable to configure the
// serial port", then on a line of its own "<device>: <reason>".
std::string portOpeningMessage(const PortOpening& opening, const std::string& devicePath);

}  // namespace ostrel::run
