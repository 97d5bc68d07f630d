// The two sounds of the turn of the second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace ostrel::os {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts the tick and returns at once; it plays on its own.
    virtual void playTick() = 0;
    // Starts a tone and returns at once; it plays on its own. Never waits for the device.
    virtual void beep(unsigned frequencyHz, std::chrono::milliseconds duration) = 0;
    // Ticks and beeps that the device would not take since construction; any thread may ask.
    virtual std::uint64_t lostSounds() const = 0;
    // Why the sounds cannot play, in words for the status ("device "default" could not
    // be opened: ..."): "" while they can. Set when the device cannot be opened, or
    // when it fails for good later; any thread may ask.
    virtual std::string problem() const { return {}; }
};

}  // namespace ostrel::os
