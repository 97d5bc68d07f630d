// One write of a sound to a playback stream that survives the stream's refusal.
#pragma once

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

// The calls on an ALSA playback stream opened non-blocking.
class AlsaWriteCalls : public PcmWriteCalls {
public:
    explicit AlsaWriteCalls(snd_pcm_t* pcm) : pcm_(pcm) {}
    long writeFrames(const void* samples, unsigned long frames) override;
    int recover(int error) override;

private:
    snd_pcm_t* pcm_;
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
