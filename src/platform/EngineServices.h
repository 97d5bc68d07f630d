// Everything the pulse engine reaches outside itself, in one bundle of references.
#pragma once

#include "platform/KernelClockState.h"
#include "platform/RealtimePriority.h"
#include "platform/SerialLine.h"
#include "platform/SoundOutput.h"
#include "platform/UtcClock.h"

namespace ostrel::platform {

struct EngineServices {
    UtcClock& clock;
    SerialLine& line;
    SoundOutput& sound;
    RealtimePriority& priority;
    KernelClock& kernelClock;
};

}  // namespace ostrel::platform
