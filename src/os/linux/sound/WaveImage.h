// The format and the samples of a PCM RIFF/WAVE image held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace ostrel::os::linux_sound {

struct WaveImage {
    unsigned channels = 0;
    unsigned framesPerSecond = 0;
    unsigned bitsPerSample = 0;             // 8: unsigned, 128 is silence; 16: signed little-endian
    std::span<const std::uint8_t> samples;  // the "data" chunk, whole interleaved frames

    std::size_t bytesPerFrame() const { return channels * bitsPerSample / 8; }
    std::size_t frameCount() const { return samples.size() / bytesPerFrame(); }
};

// Reads the "fmt " and "data" chunks of `image`; the result's samples view
// `image`, which must outlive it.
// @return nothing unless `image` is a RIFF/WAVE image of uncompressed PCM with
// at least one channel, a non-zero rate, 8 or 16 bits per sample, and a data
// chunk of whole frames that lies inside the image.
std::optional<WaveImage> parseWaveImage(std::span<const std::uint8_t> image);

}  // namespace ostrel::os::linux_sound
