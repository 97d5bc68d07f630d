// Sound through ALSA: the tick from a WAVE image in memory and a short beep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "os/SoundOutput.h"

typedef struct _snd_pcm snd_pcm_t;

namespace ostrel::os::linux_sound {

class AlsaSound : public SoundOutput {
public:
    // Opens and prepares the playback device `deviceName` ("default") for the
    // sample format that the WAVE image `tickImage` declares in its header, so
    // that no later tick waits for the device. Where there is no device, or the
    // image cannot be read, every call below is a silent no-op and problem() says
    // why. ALSA's own error printing is suppressed.
    AlsaSound(const std::string& deviceName, std::span<const std::uint8_t> tickImage);
    ~AlsaSound() override;
    AlsaSound(const AlsaSound&) = delete;
    AlsaSound& operator=(const AlsaSound&) = delete;

    // True when a device was opened.
    bool isOpen() const { return pcm_ != nullptr; }

    // True while the device is playing what was queued: just after playTick,
    // until its samples have run out.
    bool isPlaying() const;

    // Queues the tick's samples and returns at once; they play on their own.
    void playTick() override;

    // Queues a square tone of `frequencyHz` for `duration` and returns at once; a
    // zero frequency or a duration under one millisecond plays nothing.
    void beep(unsigned frequencyHz, std::chrono::milliseconds duration) override;

    // Sounds that an open device refused even after recovery (none are counted
    // while no device is open: there is nothing to lose then).
    std::uint64_t lostSounds() const override { return lostSounds_.load(std::memory_order_relaxed); }

    // "device "default" could not be opened: No such file or directory (ENOENT)",
    // or "... failed: ..." once a write has failed for good; "" while the sounds play.
    std::string problem() const override;

private:
    // Keeps the first error of a write that the device refused for good: not a full
    // buffer, not an underrun, which the next write recovers from.
    void noteWriteResult(long result);

    // A stream that ran dry or was stopped takes no data until prepared again.
    void prepareIfStopped();
    // Writes whole frames, recovering a refused write, and counts a sound that is lost.
    void queue(const void* samples, unsigned long frames);

    snd_pcm_t* pcm_ = nullptr;
    unsigned channels_ = 0;
    unsigned framesPerSecond_ = 0;
    unsigned bitsPerSample_ = 0;
    std::vector<std::uint8_t> tickSamples_;  // a copy: the image need not outlive us
    unsigned long tickFrames_ = 0;
    std::string deviceName_;
    std::string openProblem_;         // set by the constructor only
    std::atomic<int> writeError_{0};  // an ALSA error code (negative), 0 while none
    std::atomic<std::uint64_t> lostSounds_{0};
};

}  // namespace ostrel::os::linux_sound
