// The two sounds of the turn of the second.
#pragma once

#include <chrono>
#include <string>

namespace ostrel::os {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts the tick and returns at once; it plays on its own.
    virtual void playTick() = 0;
    // Plays a tone and returns when it has ended.
    virtual void beep(unsigned frequencyHz, std::chrono::milliseconds duration) = 0;
    // Why the sounds cannot play, in words for the status ("device "default" could not
    // be opened: ..."): "" while they can. Set
    // when the device cannot be opened, or when it fails later; any thread may ask.
    virtual std::string problem() const { return {}; }
};

}  // namespace ostrel::os
