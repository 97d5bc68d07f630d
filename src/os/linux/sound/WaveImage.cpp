// Walks the chunks of a RIFF/WAVE image for its format and its samples.
#include "os/linux/sound/WaveImage.h"

#include <string_view>

namespace ostrel::os::linux_sound {
namespace {

constexpr std::size_t kChunkHeaderBytes = 8;  // four-letter id, then a 32-bit size
// The last field read from the "fmt " chunk is the 16-bit one at offset 14, so 16 bytes cover them
// all.
constexpr std::size_t kMinimumFormatBytes = 16;
constexpr std::uint16_t kPcmFormatTag = 1;

// Does no bounds check: the caller makes sure that offset + 2 bytes exist. The low byte comes
// first, so 0x44 0xAC gives 0xAC44, which is 44100.
std::uint16_t readLe16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// The upper half is widened to 32 unsigned bits before the shift; as a promoted int, a half of
// 0x8000 or more would overflow the sign.
std::uint32_t readLe32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return readLe16(bytes, offset) | static_cast<std::uint32_t>(readLe16(bytes, offset + 2)) << 16;
}

bool hasTag(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view tag) {
    return bytes.size() >= offset + tag.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data() + offset), tag.size()) == tag;
}

}  // namespace

std::optional<WaveImage> parseWaveImage(std::span<const std::uint8_t> image) {
    if (!hasTag(image, 0, "RIFF") || !hasTag(image, 8, "WAVE"))
        return std::nullopt;

    WaveImage wave;
    bool formatSeen = false;
    bool dataSeen = false;
    // The condition guarantees a whole chunk header, which keeps the reads below in range and
    // `image.size() - body` from wrapping. One to seven stray bytes at the end are ignored.
    for (std::size_t offset = 12; offset + kChunkHeaderBytes <= image.size();) {
        const std::size_t size = readLe32(image, offset + 4);
        const std::size_t body = offset + kChunkHeaderBytes;
        // Compared with what is left rather than by adding to `body`, so a huge declared size
        // cannot wrap around and pass.
        if (size > image.size() - body)
            return std::nullopt;
        const auto chunk = image.subspan(body, size);
        if (hasTag(image, offset, "fmt ")) {
            if (size < kMinimumFormatBytes || readLe16(chunk, 0) != kPcmFormatTag)
                return std::nullopt;
            wave.channels = readLe16(chunk, 2);
            wave.framesPerSecond = readLe32(chunk, 4);
            wave.bitsPerSample = readLe16(chunk, 14);
            formatSeen = true;
        } else if (hasTag(image, offset, "data")) {
            wave.samples = chunk;
            dataSeen = true;
        }
        // Chunks are padded to an even length.
        offset = body + size + size % 2;
    }

    // Checked before the modulo below, whose divisor would be zero with no channels or no bits.
    // With 2 channels of 16 bits a frame is 4 bytes, so 10 bytes of samples are refused.
    const bool supportedFormat =
        wave.channels > 0 && wave.framesPerSecond > 0 && (wave.bitsPerSample == 8 || wave.bitsPerSample == 16);
    if (!formatSeen || !dataSeen || !supportedFormat || wave.samples.size() % wave.bytesPerFrame() != 0)
        return std::nullopt;
    return wave;
}

}  // namespace ostrel::os::linux_sound
