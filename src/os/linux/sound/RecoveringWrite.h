// One write of a sound to a playback stream that survives the stream's refusal.
#pragma once

#include <atomic>

typedef struct _snd_pcm snd_pcm_t;

namespace ostrel::os::linux_sound {

// The two stream calls that a write needs: ALSA's in AlsaSound, a script in tests.
class PcmWriteCalls {
public:
    virtual ~PcmWriteCalls() = default;
    // As snd_pcm_writei: @return the frames taken, or a negative errno.
    virtual long writeFrames(const void* samples, unsigned long frames) = 0;
    // As snd_pcm_recover, silent: @return 0 when the stream takes data again.
    virtual int recover(int error) = 0;
};

// The first error by which a sound device refused for good, kept for the status.
class LastingSoundError {
public:
    // Keeps `result` of a stream call when it is the first lasting refusal: a
    // negative ALSA code other than a full buffer (-EAGAIN), an underrun or a
    // suspend (-EPIPE, -ESTRPIPE: recovery mends them) or an interrupted call.
    void note(long result);
    // The code kept (negative), 0 while none; any thread.
    int code() const { return code_.load(std::memory_order_relaxed); }

private:
    std::atomic<int> code_{0};
};

// The calls on an ALSA playback stream opened non-blocking; a refused write is
// noted in `errors`, when given.
class AlsaWriteCalls : public PcmWriteCalls {
public:
    explicit AlsaWriteCalls(snd_pcm_t* pcm, LastingSoundError* errors = nullptr) : pcm_(pcm), errors_(errors) {}
    long writeFrames(const void* samples, unsigned long frames) override;
    int recover(int error) override;

private:
    snd_pcm_t* pcm_;
    LastingSoundError* errors_;
};

enum class WriteOutcome {
    Written,    // all frames taken at the first try
    Recovered,  // refused (the stream had run dry or was suspended), recovered, then taken
    Lost,       // not taken, or only in part: the sound will not be heard whole
};

// Writes `frames` frames of `samples`. A stream that ran dry between two sounds
// (an underrun that a sound server's plugin reports only at the next write) or
// was suspended refuses with -EPIPE or -ESTRPIPE; it is recovered once and the
// same frames are written again. Never waits: a full buffer (-EAGAIN) loses the sound.
WriteOutcome writeRecovering(PcmWriteCalls& calls, const void* samples, unsigned long frames);

}  // namespace ostrel::os::linux_sound
