// Plays the tick and the beep on an ALSA playback device opened once, non-blocking.
#include "os/linux/sound/AlsaSound.h"

#include <alsa/asoundlib.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "os/linux/sound/RecoveringWrite.h"
#include "os/linux/sound/SecondSoundStream.h"
#include "os/linux/sound/WaveImage.h"
#include "text/ErrorName.h"

namespace ostrel::os::linux_sound {
namespace {

using namespace std::chrono_literals;

// The stream's buffer: the sound thread keeps half of it queued, far more than
// one sound server cycle, so that a late top-up does not let it run dry.
constexpr std::chrono::microseconds kBufferTime = 80ms;

void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA's codes are negative errnos, and a few of its own beyond them.
std::string alsaErrorText(int code) {
    const int error = -code;
    const std::string name = text::errnoName(error);
    return name.starts_with("errno ") ? std::string(snd_strerror(code)) : text::errnoText(error) + " (" + name + ")";
}

snd_pcm_format_t sampleFormat(unsigned bitsPerSample) {
    return bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

// A 4-frame tick must start at once, not wait for the default threshold (a
// full buffer); what plays after it must be silence, not stale samples; and the
// stream's reports carry the system's UTC time.
bool startOnFirstFrameAndPlaySilenceAfter(snd_pcm_t* pcm) {
    snd_pcm_sw_params_t* params = nullptr;
    snd_pcm_sw_params_alloca(&params);
    snd_pcm_uframes_t boundary = 0;
    const bool set = snd_pcm_sw_params_current(pcm, params) == 0 &&
                     snd_pcm_sw_params_get_boundary(params, &boundary) == 0 &&
                     snd_pcm_sw_params_set_start_threshold(pcm, params, 1) == 0 &&
                     snd_pcm_sw_params_set_silence_threshold(pcm, params, 0) == 0 &&
                     snd_pcm_sw_params_set_silence_size(pcm, params, boundary) == 0 &&
                     snd_pcm_sw_params_set_tstamp_mode(pcm, params, SND_PCM_TSTAMP_ENABLE) == 0;
    // Not every device takes a choice of clock; the default is the same one.
    snd_pcm_sw_params_set_tstamp_type(pcm, params, SND_PCM_TSTAMP_TYPE_GETTIMEOFDAY);
    return set && snd_pcm_sw_params(pcm, params) == 0;
}

}  // namespace

AlsaSound::AlsaSound(const std::string& deviceName, std::span<const std::uint8_t> tickImage, unsigned beepHz,
                     std::chrono::milliseconds beepDuration, RealtimePriority* priority)
    : deviceName_(deviceName) {
    // Failures come back as return codes; ALSA's printing would only reach the user's terminal.
    snd_lib_error_set_handler(ignoreAlsaError);

    const std::optional<WaveImage> tick = parseWaveImage(tickImage);
    if (!tick) {
        openProblem_ = "the tick sound could not be read";
        return;
    }
    format_ = {tick->channels, tick->framesPerSecond, tick->bitsPerSample};
    tickSamples_.assign(tick->samples.begin(), tick->samples.end());
    tickFrames_ = tick->frameCount();

    const std::string device = "device \"" + deviceName + "\"";
    if (const int opened = snd_pcm_open(&pcm_, deviceName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        opened != 0) {
        pcm_ = nullptr;
        openProblem_ = ::access("/dev/snd", F_OK) != 0 ? std::string(kNoSoundHardware)
                                                       : device + " could not be opened: " + alsaErrorText(opened);
        return;
    }
    int setUp = snd_pcm_set_params(pcm_, sampleFormat(format_.bitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED,
                                   format_.channels, format_.framesPerSecond, 1 /* resample in software */,
                                   static_cast<unsigned>(kBufferTime.count()));
    if (setUp == 0)
        setUp = startOnFirstFrameAndPlaySilenceAfter(pcm_) ? snd_pcm_prepare(pcm_) : -EINVAL;
    if (setUp != 0) {
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        openProblem_ = device + " could not be set up: " + alsaErrorText(setUp);
        return;
    }
    const auto beepFrames = static_cast<unsigned long>(beepDuration * format_.framesPerSecond / 1s);
    stream_ = std::make_unique<SecondSoundStream>(pcm_, format_, centredSamples(tickSamples_, format_),
                                                  squareWave(beepHz, beepFrames, format_), lastingError_, priority);
}

AlsaSound::~AlsaSound() {
    stream_.reset();  // its thread writes to the device
    if (pcm_)
        snd_pcm_close(pcm_);
}

std::string AlsaSound::problem() const {
    if (!openProblem_.empty())
        return openProblem_;
    const int error = lastingError_.code();
    return error == 0 ? std::string() : "device \"" + deviceName_ + "\" failed: " + alsaErrorText(error);
}

bool AlsaSound::isPlaying() const { return pcm_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING; }

void AlsaSound::prepareIfStopped() {
    const snd_pcm_state_t state = snd_pcm_state(pcm_);
    if (state != SND_PCM_STATE_PREPARED && state != SND_PCM_STATE_RUNNING)
        lastingError_.note(snd_pcm_prepare(pcm_));
}

void AlsaSound::queue(const void* samples, unsigned long frames) {
    prepareIfStopped();
    AlsaWriteCalls calls(pcm_, &lastingError_);
    if (writeRecovering(calls, samples, frames) == WriteOutcome::Lost)
        lostSounds_.fetch_add(1, std::memory_order_relaxed);
}

void AlsaSound::playTick() {
    if (pcm_)
        queue(tickSamples_.data(), tickFrames_);
}

void AlsaSound::beep(unsigned frequencyHz, std::chrono::milliseconds duration) {
    if (!pcm_ || frequencyHz == 0 || duration <= 0ms)
        return;
    const auto frames = static_cast<unsigned long>(duration * format_.framesPerSecond / 1s);
    const std::vector<std::uint8_t> tone = deviceBytes(squareWave(frequencyHz, frames, format_), format_);
    queue(tone.data(), frames);
}

void AlsaSound::playAt(bool tick, bool beep, std::shared_ptr<const SoundSchedule> places) {
    if (stream_)
        stream_->choose(tick, beep, std::move(places));
}

SoundReport AlsaSound::report() const {
    SoundReport report = stream_ ? stream_->report() : SoundReport{};
    report.lost += lostSounds_.load(std::memory_order_relaxed);
    return report;
}

}  // namespace ostrel::os::linux_sound
