// Plays the tick and the beep on an ALSA playback device opened once, non-blocking.
#include "os/linux/AlsaSound.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <optional>

#include "os/ErrorName.h"
#include "os/linux/RecoveringWrite.h"
#include "os/linux/WaveImage.h"

namespace ostrel::os::linux_sound {
namespace {

using namespace std::chrono_literals;

// Small enough that a tick is heard promptly, large enough for a desktop's mixer.
constexpr std::chrono::microseconds kLatency = 20ms;

// Half of full scale: a square wave at full scale is harsh.
constexpr std::uint8_t kBeepLevel8 = 64;
constexpr std::int16_t kBeepLevel16 = 16384;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's codes are negative errnos, and a few of its own beyond them.
std::string alsaErrorText(int code) {
    const int error = -code;
    const std::string name = os::errnoName(error);
    return name.starts_with("errno ") ? std::string(snd_strerror(code)) : os::errnoText(error) + " (" + name + ")";
}

snd_pcm_format_t sampleFormat(unsigned bitsPerSample) {
    return bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

// A 4-frame tick must start at once, not wait for the default threshold (a
// full buffer); and what plays after it must be silence, not stale samples.
bool startOnFirstFrameAndPlaySilenceAfter(snd_pcm_t* pcm) {
    snd_pcm_sw_params_t* params = nullptr;
    snd_pcm_sw_params_alloca(&params);
    snd_pcm_uframes_t boundary = 0;
    return snd_pcm_sw_params_current(pcm, params) == 0 &&
           snd_pcm_sw_params_get_boundary(params, &boundary) == 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, params, 1) == 0 &&
           snd_pcm_sw_params_set_silence_threshold(pcm, params, 0) == 0 &&
           snd_pcm_sw_params_set_silence_size(pcm, params, boundary) == 0 &&
           snd_pcm_sw_params(pcm, params) == 0;
}

// Interleaved frames of a square wave, the same on every channel.
std::vector<std::uint8_t> squareWave(unsigned frequencyHz, unsigned long frames, unsigned channels,
                                     unsigned framesPerSecond, unsigned bitsPerSample) {
    std::vector<std::uint8_t> samples;
    samples.reserve(frames * channels * bitsPerSample / 8);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        const bool high = frame * 2 * frequencyHz / framesPerSecond % 2 == 0;
        for (unsigned channel = 0; channel < channels; ++channel) {
            if (bitsPerSample == 8) {
                samples.push_back(static_cast<std::uint8_t>(high ? 128 + kBeepLevel8 : 128 - kBeepLevel8));
            } else {
                const auto value = static_cast<std::uint16_t>(high ? kBeepLevel16 : -kBeepLevel16);
                samples.push_back(static_cast<std::uint8_t>(value & 0xFF));
                samples.push_back(static_cast<std::uint8_t>(value >> 8));
            }
        }
    }
    return samples;
}

class AlsaWriteCalls : public PcmWriteCalls {
public:
    explicit AlsaWriteCalls(snd_pcm_t* pcm) : pcm_(pcm) {}
    long writeFrames(const void* samples, unsigned long frames) override {
        const long result = snd_pcm_writei(pcm_, samples, frames);
        if (result < 0)
            lastError = result;
        return result;
    }
    int recover(int error) override { return snd_pcm_recover(pcm_, error, 1 /* silent */); }

    long lastError = 0;  // the last write's refusal, a negative errno; 0 while none

private:
    snd_pcm_t* pcm_;
};

}  // namespace

AlsaSound::AlsaSound(const std::string& deviceName, std::span<const std::uint8_t> tickImage)
    : deviceName_(deviceName) {
    // Failures come back as return codes; ALSA's printing would only reach the user's terminal.
    snd_lib_error_set_handler(ignoreAlsaError);

    const std::optional<WaveImage> tick = parseWaveImage(tickImage);
    if (!tick) {
        openProblem_ = "the tick sound could not be read";
        return;
    }
    channels_ = tick->channels;
    framesPerSecond_ = tick->framesPerSecond;
    bitsPerSample_ = tick->bitsPerSample;
    tickSamples_.assign(tick->samples.begin(), tick->samples.end());
    tickFrames_ = tick->frameCount();

    const std::string device = "device \"" + deviceName + "\"";
    if (const int opened = snd_pcm_open(&pcm_, deviceName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        opened != 0) {
        pcm_ = nullptr;
        openProblem_ = device + " could not be opened: " + alsaErrorText(opened);
        return;
    }
    int setUp = snd_pcm_set_params(pcm_, sampleFormat(bitsPerSample_), SND_PCM_ACCESS_RW_INTERLEAVED, channels_,
                                   framesPerSecond_, 1 /* resample in software */,
                                   static_cast<unsigned>(kLatency.count()));
    if (setUp == 0)
        setUp = startOnFirstFrameAndPlaySilenceAfter(pcm_) ? snd_pcm_prepare(pcm_) : -EINVAL;
    if (setUp != 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        openProblem_ = device + " could not be set up: " + alsaErrorText(setUp);
    }
}

AlsaSound::~AlsaSound() {
    if (pcm_)
        snd_pcm_close(pcm_);
}

std::string AlsaSound::problem() const {
    if (!openProblem_.empty())
        return openProblem_;
    const int error = writeError_.load(std::memory_order_relaxed);
    return error == 0 ? std::string() : "device \"" + deviceName_ + "\" failed: " + alsaErrorText(error);
}

void AlsaSound::noteWriteResult(long result) {
    if (result >= 0 || result == -EAGAIN || result == -EPIPE || result == -ESTRPIPE || result == -EINTR)
        return;
    int none = 0;
    writeError_.compare_exchange_strong(none, static_cast<int>(result), std::memory_order_relaxed);
}

bool AlsaSound::isPlaying() const {
    return pcm_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
}

void AlsaSound::prepareIfStopped() {
    const snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state != SND_PCM_STATE_PREPARED && state != SND_PCM_STATE_RUNNING)
        noteWriteResult(snd_pcm_prepare(pcm_));
}

void AlsaSound::queue(const void* samples, unsigned long frames) {
    prepareIfStopped();
    AlsaWriteCalls calls(pcm_);
    if (writeRecovering(calls, samples, frames) == WriteOutcome::Lost) {
        lostSounds_.fetch_add(1, std::memory_order_relaxed);
        noteWriteResult(calls.lastError);
    }
}

void AlsaSound::playTick() {
    if (pcm_)
        queue(tickSamples_.data(), tickFrames_);
}

void AlsaSound::beep(unsigned frequencyHz, std::chrono::milliseconds duration) {
    if (!pcm_ || frequencyHz == 0 || duration <= 0ms)
        return;
    const auto frames = static_cast<unsigned long>(duration * framesPerSecond_ / 1s);
    const std::vector<std::uint8_t> tone =
        squareWave(frequencyHz, frames, channels_, framesPerSecond_, bitsPerSample_);
    queue(tone.data(), frames);
}

}  // namespace ostrel::os::linux_sound
