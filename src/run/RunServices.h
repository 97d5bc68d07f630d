// What a pulse run reaches outside itself, in one bundle of references.
#pragma once

#include "os/CpuLatencyLimit.h"
#include "os/KernelClockState.h"
#include "os/LineEcho.h"
#include "os/PortNode.h"
#include "os/PulseLog.h"
#include "os/SerialLine.h"
#include "os/SerialWriter.h"
#include "os/UtcClock.h"
#include "timing/EngineServices.h"

namespace ostrel::run {

struct RunServices {
    // The port as Start opens it and Stop releases it; the engine pulses through engine.line.
    os::SerialLine& line;
    // The time shown and the second the kernel's clock state is read in.
    os::UtcClock& clock;
    os::KernelClock& kernelClock;
    os::PulseLogFolder& pulseLogs;
    // The loopback's readers, and the port's kind that sets the echo's window.
    os::LineEchoes& lineEchoes;
    os::PortNodeReader& portNodes;
    timing::EngineServices engine;
    // The time message's writer on the port's data line, and a clock that only
    // its thread sleeps on; without them a run refuses a time message.
    os::SerialWriter* writer = nullptr;
    os::UtcClock* messageClock = nullptr;
    // Held at 0 while a run reads its loopback, so that no core's deep idle state
    // delays the echo's interrupt; without it the run holds nothing.
    os::CpuLatencyLimit* latencyLimit = nullptr;
};

}  // namespace ostrel::run
