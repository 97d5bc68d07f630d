// The tick as bytes: a RIFF/WAVE header, then four 8-bit samples; and the sounds' places.
#include "timing/TickSound.h"

#include <algorithm>

#include "pulse/PulseGrid.h"

namespace ostrel::timing {

const std::array<std::uint8_t, 50> kTickSound = {
    'R',  'I',  'F', 'F', 42,  0,   0,   0,                 // the 42 bytes that follow
    'W',  'A',  'V', 'E', 'f', 'm', 't', ' ', 18, 0, 0, 0,  // format chunk of 18 bytes:
    1,    0,                                                //   PCM
    1,    0,                                                //   one channel
    0x80, 0xBB, 0,   0,                                     //   48000 samples per second
    0x80, 0xBB, 0,   0,                                     //   48000 bytes per second
    1,    0,                                                //   one byte per frame
    8,    0,                                                //   8 bits per sample, unsigned
    0,    0,                                                //   no extra format bytes
    'd',  'a',  't', 'a', 4,   0,   0,   0,                 // four samples:
    128,  255,  1,   128,                                   //   rest, +127, -127, rest
};

namespace {

class PulseSoundSchedule final : public os::SoundSchedule {
public:
    PulseSoundSchedule(const EngineOptions& options, os::KernelClock& kernelClock)
        : schedule_(options.schedule),
          startAtNs_(options.startAt ? options.startAt->totalNanoseconds() : 0),
          kernelClock_(kernelClock) {}

    std::int64_t placeAtOrAfter(std::int64_t utcNs) const override {
        // Only a time scale other than UTC's places its seconds by the TAI offset.
        const std::int64_t taiOffsetSeconds =
            schedule_.scale == pulse::TimeScale::Utc ? 0 : kernelClock_.read().taiOffsetSeconds;
        const pulse::PulseGrid grid = pulse::PulseGrid::of(schedule_, taiOffsetSeconds);
        const std::int64_t slot = std::max(grid.slotAtOrAfter(utcNs), grid.firstSlotFrom(startAtNs_));
        // Every period up to a second divides it: each whole second of the scale is a slot of the grid.
        const std::int64_t slotsPerSound =
            std::max<std::int64_t>(os::UtcSample::kNanosecondsPerSecond / grid.periodNs, 1);
        const std::int64_t past = slot % slotsPerSound;
        return grid.targetNs(past == 0 ? slot : slot + (past > 0 ? slotsPerSound - past : -past));
    }

    bool held(std::int64_t) const override {
        return schedule_.holdUnsynchronized && pulse::holdsPulses(schedule_, kernelClock_.read());
    }

private:
    pulse::PulseSchedule schedule_;
    std::int64_t startAtNs_;
    os::KernelClock& kernelClock_;
};

}  // namespace

std::shared_ptr<const os::SoundSchedule> soundScheduleFor(const EngineOptions& options, os::KernelClock& kernelClock) {
    return std::make_shared<PulseSoundSchedule>(options, kernelClock);
}

}  // namespace ostrel::timing
