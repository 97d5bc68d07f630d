// Sound through ALSA: the tick from a WAVE image in memory and a short beep.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "os/RealtimePriority.h"
#include "os/SoundOutput.h"
#include "os/linux/sound/RecoveringWrite.h"
#include "os/linux/sound/SoundMixer.h"

typedef struct _snd_pcm snd_pcm_t;

namespace ostrel::os::linux_sound {

class SecondSoundStream;

class AlsaSound : public SoundOutput {
public:
    // Opens and prepares the playback device `deviceName` ("default") for the
    // sample format that the WAVE image `tickImage` declares in its header, so
    // that no later tick waits for the device. Where there is no device, or the
    // image cannot be read, every call below is a silent no-op and problem() says
    // why. ALSA's own error printing is suppressed. The beep of each second is a
    // square tone of `beepHz` for `beepDuration`. The sound's own thread asks
    // `priority` (when given; it outlives this) for real-time priority one below
    // the pulse thread's.
    AlsaSound(const std::string& deviceName, std::span<const std::uint8_t> tickImage, unsigned beepHz,
              std::chrono::milliseconds beepDuration, RealtimePriority* priority = nullptr);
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

    // From then on, a thread of the sound's own keeps the stream running with
    // silence and writes the chosen sounds so that their first frame is heard at
    // each place of `places`, from the delay the device reports; where the
    // device reports none, it writes them at the place. A place that `places`
    // holds passes in silence. Both off, or no schedule, stops the stream.
    // The beep is the 2000 Hz, 3 ms tone of the turn.
    void playAt(bool tick, bool beep, std::shared_ptr<const SoundSchedule> places) override;

    // How the sounds are played; lost counts the sounds that an open device
    // refused even after recovery (none while no device is open: nothing to lose then).
    SoundReport report() const override;

    // "device "default" could not be opened: No such file or directory (ENOENT)",
    // or "... failed: ..." once the device has refused for good, here or in the
    // sound's own thread; "" while the sounds play.
    std::string problem() const override;

private:
    // A stream that ran dry or was stopped takes no data until prepared again.
    void prepareIfStopped();
    // Writes whole frames, recovering a refused write, and counts a sound that is lost.
    void queue(const void* samples, unsigned long frames);

    snd_pcm_t* pcm_ = nullptr;
    SampleFormat format_;
    std::vector<std::uint8_t> tickSamples_;  // a copy: the image need not outlive us
    unsigned long tickFrames_ = 0;
    std::string deviceName_;
    std::string openProblem_;         // set by the constructor only
    LastingSoundError lastingError_;  // shared with the stream's thread
    std::atomic<std::uint64_t> lostSounds_{0};
    std::unique_ptr<SecondSoundStream> stream_;  // while a device is open; last, as it uses the above
};

}  // namespace ostrel::os::linux_sound
