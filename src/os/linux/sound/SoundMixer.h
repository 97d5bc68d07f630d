// The stream's next frames: silence, with sounds added at the frames they are due.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ostrel::os::linux_sound {

struct SampleFormat {
    unsigned channels = 0;
    unsigned framesPerSecond = 0;
    unsigned bitsPerSample = 0;  // 8: unsigned, 128 is silence; 16: signed little-endian
};

// Samples as signed values around silence (8 bits: -128..127), so that sounds add.
using CentredSamples = std::vector<int>;

// `bytes` (whole interleaved frames of `format`) as centred samples.
CentredSamples centredSamples(std::span<const std::uint8_t> bytes, const SampleFormat& format);

// A square wave of `frequencyHz` at half of full scale, `frames` long, the same on every channel.
CentredSamples squareWave(unsigned frequencyHz, unsigned long frames, const SampleFormat& format);

// Centred samples back to the device's bytes, clipped to its range.
std::vector<std::uint8_t> deviceBytes(std::span<const int> samples, const SampleFormat& format);

class SoundMixer {
public:
    explicit SoundMixer(const SampleFormat& format) : format_(format) {}

    // Adds `sound` (whole frames) from `framesAhead` frames after the next frame taken on.
    void add(std::span<const int> sound, std::int64_t framesAhead);

    // The next `frames` frames as the device's bytes; what a sound has left waits for the next call.
    std::vector<std::uint8_t> take(unsigned long frames);

    // Drops what was added and not taken (the stream restarts).
    void clear() { pending_.clear(); }

private:
    SampleFormat format_;
    CentredSamples pending_;  // from the next frame taken on
};

}  // namespace ostrel::os::linux_sound
