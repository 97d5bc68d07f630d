// Decodes, builds and mixes the samples of the tick, the beep and the silence between.
#include "os/linux/sound/SoundMixer.h"

#include <algorithm>

namespace ostrel::os::linux_sound {
namespace {

constexpr int kSilence8 = 128;
// Half of full scale: a square wave at full scale is harsh.
constexpr int kBeepLevel8 = 64;
constexpr int kBeepLevel16 = 16384;

}  // namespace

CentredSamples centredSamples(std::span<const std::uint8_t> bytes, const SampleFormat& format) {
    CentredSamples samples;
    if (format.bitsPerSample == 8) {
        for (const std::uint8_t byte : bytes)
            samples.push_back(byte - kSilence8);
        return samples;
    }
    // Stopping at i + 1 leaves out an odd last byte instead of reading past the end. The cast
    // restores the sign: bytes 0x00, 0x80 become -32768.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
    return samples;
}

CentredSamples squareWave(unsigned frequencyHz, unsigned long frames, const SampleFormat& format) {
    const int level = format.bitsPerSample == 8 ? kBeepLevel8 : kBeepLevel16;
    CentredSamples samples;
    samples.reserve(frames * format.channels);
    for (std::uint64_t frame = 0; frame < frames; ++frame) {
        // The division counts half periods since frame 0, and even ones are high. At 2000 Hz and
        // 48000 frames per second, frames 0 to 11 give 0 (high) and 12 to 23 give 1 (low). The
        // 64-bit frame keeps the product from wrapping.
        const bool high = frame * 2 * frequencyHz / format.framesPerSecond % 2 == 0;
        samples.insert(samples.end(), format.channels, high ? level : -level);
    }
    return samples;
}

std::vector<std::uint8_t> deviceBytes(std::span<const int> samples, const SampleFormat& format) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(samples.size() * format.bitsPerSample / 8);
    for (const int sample : samples) {
        if (format.bitsPerSample == 8) {
            // Sums may leave the range, so they are clamped before the offset: 164 becomes 127 and
            // then byte 255, where 164 + 128 would wrap to 36.
            bytes.push_back(static_cast<std::uint8_t>(std::clamp(sample, -128, 127) + kSilence8));
        } else {
            const auto value = static_cast<std::uint16_t>(std::clamp(sample, -32768, 32767));
            bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(value >> 8));
        }
    }
    return bytes;
}

void SoundMixer::add(std::span<const int> sound, std::int64_t framesAhead) {
    // Frames become sample indexes here: 10 frames ahead in stereo start at index 20. A negative
    // offset starts at once.
    const std::size_t start = static_cast<std::size_t>(std::max<std::int64_t>(framesAhead, 0)) * format_.channels;
    // Only ever grows, so a short sound does not cut off a longer one still pending.
    if (pending_.size() < start + sound.size())
        pending_.resize(start + sound.size(), 0);
    for (std::size_t i = 0; i < sound.size(); ++i)
        pending_[start + i] += sound[i];
}

std::vector<std::uint8_t> SoundMixer::take(unsigned long frames) {
    const std::size_t count = frames * format_.channels;
    CentredSamples chunk(count, 0);
    // Whatever pending_ cannot supply stays 0 in the chunk, which is silence.
    const std::size_t due = std::min(count, pending_.size());
    std::copy_n(pending_.begin(), due, chunk.begin());
    // Index 0 must again be the next frame to take, because add() counts its offset from there.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(due));
    return deviceBytes(chunk, format_);
}

}  // namespace ostrel::os::linux_sound
