// Everything the pulse engine reaches outside itself, in one bundle of references.
#pragma once

#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "os/SerialLine.h"
#include "os/SoundOutput.h"
#include "os/UtcClock.h"

namespace ostrel::timing {

struct EngineServices {
    os::UtcClock& clock;
    os::SerialLine& line;
    os::SoundOutput& sound;
    os::RealtimePriority& priority;
    os::KernelClock& kernelClock;
};

}  // namespace ostrel::timing
