// Everything the pulse engine reaches outside itself, in one bundle of references.
#pragma once

#include <cstdint>

#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "os/SerialLine.h"
#include "os/SoundOutput.h"
#include "os/UtcClock.h"

namespace ostrel::timing {

// Told on the pulse thread, right after an edge's pulse has been published:
// what follows the pulse (the time message) without standing in front of it.
// Each call must return at once: an atomic store and a wake-up, nothing that blocks.
class EdgeFollower {
public:
    // The edge aimed at `targetNs` (ns since the epoch, UTC) left on the line without an error.
    virtual void edgeSent(std::int64_t targetNs) = 0;
    // The port was lost: nothing more is to be written to it.
    virtual void portLost() = 0;

protected:
    ~EdgeFollower() = default;
};

struct EngineServices {
    os::UtcClock& clock;
    os::SerialLine& line;
    os::SoundOutput& sound;
    os::RealtimePriority& priority;
    os::KernelClock& kernelClock;
};

}  // namespace ostrel::timing
