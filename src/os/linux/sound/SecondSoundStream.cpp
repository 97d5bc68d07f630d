// The sound's own thread: keeps the stream filled and aims each place's sound.
#include "os/linux/sound/SecondSoundStream.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

#include "os/linux/sound/RecoveringWrite.h"
#include "os/linux/sound/SoundAim.h"

namespace ostrel::os::linux_sound {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kSecondNs = 1'000'000'000;
// How often the stream is topped up; its fill covers many of these.
constexpr std::chrono::nanoseconds kTopUpInterval = 5ms;
// A place missed by more than this (the thread was held, the clock stepped) is not played late.
constexpr std::chrono::nanoseconds kLatestSound = 50ms;
constexpr std::chrono::milliseconds kRestartPause = 100ms;
constexpr unsigned kTick = 1, kBeep = 2;

std::int64_t utcNowNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec * kSecondNs + now.tv_nsec;
}

void sleepUntilUtc(std::int64_t utcNs) {
    const timespec until{static_cast<time_t>(utcNs / kSecondNs), static_cast<long>(utcNs % kSecondNs)};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &until, nullptr);
}

CentredSamples mixed(const CentredSamples& a, const CentredSamples& b) {
    CentredSamples sum(std::max(a.size(), b.size()), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        sum[i] += a[i];
    for (std::size_t i = 0; i < b.size(); ++i)
        sum[i] += b[i];
    return sum;
}

}  // namespace

SecondSoundStream::SecondSoundStream(snd_pcm_t* pcm, const SampleFormat& format, CentredSamples tick,
                                     CentredSamples beep, LastingSoundError& errors, RealtimePriority* priority)
    : pcm_(pcm),
      errors_(errors),
      priority_(priority),
      format_(format),
      tick_(std::move(tick)),
      beep_(std::move(beep)),
      both_(mixed(tick_, beep_)),
      mixer_(format) {
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_get_params(pcm_, &buffer, &period);
    bufferFrames_ = buffer;
    fillFrames_ = buffer / 2;  // room to top up, and far more than one top-up interval queued
    // PipeWire's and PulseAudio's ALSA plugins are of this type; a card's driver never is.
    soundServerPlugin_ = snd_pcm_type(pcm_) == SND_PCM_TYPE_IOPLUG;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

SecondSoundStream::~SecondSoundStream() {
    thread_.request_stop();
    choiceChanged_.notify_all();
    thread_.join();
}

void SecondSoundStream::choose(bool tick, bool beep, std::shared_ptr<const SoundSchedule> places) {
    {
        std::lock_guard lock(choiceMutex_);
        chosen_.store(places == nullptr ? 0 : (tick ? kTick : 0) | (beep ? kBeep : 0));
        places_ = std::move(places);
    }
    choiceChanged_.notify_all();
}

SoundReport SecondSoundStream::report() const {
    SoundReport report;
    report.streaming = streaming_.load();
    report.aimed = aimed_.load();
    report.outputDelay = std::chrono::microseconds{outputDelayUs_.load()};
    report.played = played_.load();
    report.late = late_.load();
    report.lost = lost_.load();
    std::lock_guard lock(grantMutex_);
    report.priority = grant_;
    return report;
}

void SecondSoundStream::waitForChoice(std::stop_token& stop) {
    std::unique_lock lock(choiceMutex_);
    choiceChanged_.wait(lock, stop, [this] { return chosen_.load() != 0; });
}

void SecondSoundStream::run(std::stop_token stop) {
    // Below the pulse thread, so that a sound never delays an edge; above the
    // builds and the desktop, so that a sound is placed before its frame is queued.
    if (priority_ != nullptr) {
        const PriorityGrant grant = priority_->raiseCallingThreadOneBelow();
        std::lock_guard lock(grantMutex_);
        grant_ = grant;
    }
    while (!stop.stop_requested()) {
        const unsigned chosen = chosen_.load();
        if (chosen == 0) {
            if (streaming_.exchange(false))
                snd_pcm_drop(pcm_);
            mixer_.clear();
            waitForChoice(stop);
            continue;
        }
        if (!streaming_.load() && !startStream()) {
            sleepUntilUtc(utcNowNs() + std::chrono::nanoseconds(kRestartPause).count());
            continue;
        }
        std::shared_ptr<const SoundSchedule> places;
        {
            std::lock_guard lock(choiceMutex_);
            places = places_;
        }
        if (places == nullptr)
            continue;  // chosen off since: the next round rests
        if (!topUp(chosen, *places)) {
            streaming_.store(false);
            continue;
        }
        sleepUntilUtc(std::min(utcNowNs() + kTopUpInterval.count(), nextPlaceNs_));
    }
    if (streaming_.exchange(false))
        snd_pcm_drop(pcm_);
}

bool SecondSoundStream::startStream() {
    mixer_.clear();
    snd_pcm_drop(pcm_);
    if (const int prepared = snd_pcm_prepare(pcm_); prepared != 0) {
        errors_.note(prepared);
        return false;
    }
    const std::vector<std::uint8_t> silence = mixer_.take(fillFrames_);
    AlsaWriteCalls calls(pcm_, &errors_);
    if (writeRecovering(calls, silence.data(), fillFrames_) == WriteOutcome::Lost)
        return false;
    owedFromNs_ = utcNowNs() + 1;  // whatever was written before is gone
    pluginCycle_.restart();
    writtenSinceReport_ = 0;
    streaming_.store(true);
    return true;
}

std::int64_t SecondSoundStream::nextPlace(const SoundSchedule& places, std::int64_t readNs) {
    // Asked again each round, so that the places move with the schedule's grid
    // (a new TAI offset) as the pulses do.
    const std::int64_t nextNs = places.placeAtOrAfter(owedFromNs_);
    const std::int64_t comingNs = places.placeAtOrAfter(readNs + 1);
    // A place long past (the thread was held, the clock stepped), or one beyond
    // the one after the coming one after the clock stepped back: aim at the
    // coming one. The owed place itself is still played once the one before it
    // has been written ahead.
    if (readNs > nextNs + kLatestSound.count() || (nextNs > comingNs && nextNs > places.placeAtOrAfter(comingNs + 1))) {
        owedFromNs_ = readNs + 1;
        return comingNs;
    }
    return nextNs;
}

bool SecondSoundStream::topUp(unsigned chosen, const SoundSchedule& places) {
    snd_pcm_status_t* status = nullptr;
    snd_pcm_status_alloca(&status);
    if (const int read = snd_pcm_status(pcm_, status); read != 0) {
        errors_.note(read);
        return false;
    }
    const std::int64_t readNs = utcNowNs();
    const snd_pcm_state_t state = snd_pcm_status_get_state(status);
    if (state == SND_PCM_STATE_DISCONNECTED)
        errors_.note(-ENODEV);
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED)
        return false;  // ran dry, suspended or gone: start again with a full stream

    const auto avail = static_cast<std::int64_t>(snd_pcm_status_get_avail(status));
    const std::int64_t queued = std::max<std::int64_t>(static_cast<std::int64_t>(bufferFrames_) - avail, 0);
    const std::int64_t toWrite = static_cast<std::int64_t>(fillFrames_) - queued;
    snd_htimestamp_t stamp{};
    snd_pcm_status_get_htstamp(status, &stamp);
    StreamReport report;
    report.running = state == SND_PCM_STATE_RUNNING;
    report.delayFrames = snd_pcm_status_get_delay(status);
    report.queuedFrames = queued;
    if (stamp.tv_sec != 0 || stamp.tv_nsec != 0)
        report.reportUtcNs = stamp.tv_sec * kSecondNs + stamp.tv_nsec;
    report.framesPerSecond = format_.framesPerSecond;
    if (soundServerPlugin_) {
        pluginCycle_.observe(queued, writtenSinceReport_);
        report.uncountedCycleFrames = pluginCycle_.frames();
    }
    writtenSinceReport_ = 0;

    const std::int64_t targetNs = nextPlace(places, readNs);
    nextPlaceNs_ = targetNs;
    const Aim aim = aimAt(report, targetNs, readNs);
    bool placed = false;
    const CentredSamples& sound = (chosen & kTick) && (chosen & kBeep) ? both_ : (chosen & kTick) ? tick_ : beep_;
    if (aim.kind == AimKind::Aimed && aim.framesAhead < std::max<std::int64_t>(toWrite, 1)) {
        placed = true;
    } else if (aim.kind == AimKind::Late) {
        placed = true;
    } else if (aim.kind == AimKind::Unknown && readNs >= targetNs) {
        placed = true;  // as at the edge: at once, behind whatever the device still holds
    }
    if (placed) {
        owedFromNs_ = targetNs + 1;
        nextPlaceNs_ = places.placeAtOrAfter(owedFromNs_);
        // Held as the pulse is: the place passes in silence, decided as late as the stream allows.
        placed = !places.held(targetNs);
    }
    if (placed) {
        mixer_.add(sound, aim.framesAhead);
        played_.fetch_add(1);
        if (aim.kind == AimKind::Late)
            late_.fetch_add(1);
        aimed_.store(aim.kind == AimKind::Aimed);
        outputDelayUs_.store(std::chrono::duration_cast<std::chrono::microseconds>(aim.outputDelay).count());
    }
    if (toWrite <= 0)
        return true;
    const std::vector<std::uint8_t> bytes = mixer_.take(static_cast<unsigned long>(toWrite));
    AlsaWriteCalls calls(pcm_, &errors_);
    if (writeRecovering(calls, bytes.data(), static_cast<unsigned long>(toWrite)) == WriteOutcome::Lost) {
        if (placed)
            lost_.fetch_add(1);
        return false;
    }
    writtenSinceReport_ = toWrite;
    return true;
}

}  // namespace ostrel::os::linux_sound
