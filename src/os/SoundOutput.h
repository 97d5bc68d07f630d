// The two sounds of the turn of the second.
#pragma once

#include <chrono>

namespace ostrel::os {

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Starts the tick and returns at once; it plays on its own.
    virtual void playTick() = 0;
    // Plays a tone and returns when it has ended.
    virtual void beep(unsigned frequencyHz, std::chrono::milliseconds duration) = 0;
};

}  // namespace ostrel::os
