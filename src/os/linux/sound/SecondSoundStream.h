// A playback stream kept running with silence by a thread of its own, into which
// the chosen sounds are written ahead of time at the frame heard at each of their places.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "os/RealtimePriority.h"
#include "os/SoundOutput.h"
#include "os/linux/sound/RecoveringWrite.h"
#include "os/linux/sound/SoundAim.h"
#include "os/linux/sound/SoundMixer.h"

typedef struct _snd_pcm snd_pcm_t;

namespace ostrel::os::linux_sound {

class SecondSoundStream {
public:
    // `pcm` is an open, configured playback stream of `format` that outlives
    // this; `tick` and `beep` are centred samples of that format. A refusal that
    // lasts (a device gone) is noted in `errors`, which outlives this too. The
    // thread first asks `priority` (when given; it outlives this) for real-time
    // priority one below the pulse thread's, and runs on whatever it gets.
    SecondSoundStream(snd_pcm_t* pcm, const SampleFormat& format, CentredSamples tick, CentredSamples beep,
                      LastingSoundError& errors, RealtimePriority* priority);
    ~SecondSoundStream();  // stops the thread and the stream
    SecondSoundStream(const SecondSoundStream&) = delete;
    SecondSoundStream& operator=(const SecondSoundStream&) = delete;

    // As SoundOutput::playAt: returns at once, any thread.
    void choose(bool tick, bool beep, std::shared_ptr<const SoundSchedule> places);
    SoundReport report() const;

private:
    void run(std::stop_token stop);
    // Writes silence until the stream runs with its fill of frames queued. @return false when it would not.
    bool startStream();
    // One round: reads the stream's state, writes what keeps it filled, with a
    // sound where one is due. @return false when the stream must be started again.
    bool topUp(unsigned chosen, const SoundSchedule& places);
    // The place whose sound is to be written next, with the stream read at `readNs`.
    std::int64_t nextPlace(const SoundSchedule& places, std::int64_t readNs);
    void waitForChoice(std::stop_token& stop);

    snd_pcm_t* pcm_;
    LastingSoundError& errors_;
    RealtimePriority* priority_;
    mutable std::mutex grantMutex_;
    std::optional<PriorityGrant> grant_;
    SampleFormat format_;
    CentredSamples tick_;
    CentredSamples beep_;
    CentredSamples both_;
    SoundMixer mixer_;
    unsigned long bufferFrames_ = 0;
    unsigned long fillFrames_ = 0;
    std::int64_t nextPlaceNs_ = 0;    // UTC: the place whose sound is still to be written
    std::int64_t owedFromNs_ = 0;     // UTC: the places from this instant on are still to be written or held
    bool soundServerPlugin_ = false;  // an external plugin: its delay leaves out the graph's cycle
    PluginCycle pluginCycle_;
    std::int64_t writtenSinceReport_ = 0;

    std::atomic<unsigned> chosen_{0};
    std::mutex choiceMutex_;
    std::shared_ptr<const SoundSchedule> places_;  // under choiceMutex_
    std::condition_variable_any choiceChanged_;

    std::atomic<bool> streaming_{false};
    std::atomic<bool> aimed_{false};
    std::atomic<std::int64_t> outputDelayUs_{0};
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> late_{0};
    std::atomic<std::uint64_t> lost_{0};

    std::jthread thread_;  // last: started when everything above is ready
};

}  // namespace ostrel::os::linux_sound
