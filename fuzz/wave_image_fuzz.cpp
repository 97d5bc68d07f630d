// The WAVE reader against any bytes: an image it takes has a format it can play
// and samples that lie inside the image, in whole frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "os/linux/sound/WaveImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrel::os::linux_sound;
    const std::optional<WaveImage> wave = parseWaveImage(std::span<const std::uint8_t>(data, size));
    if (!wave)
        return 0;
    if (wave->channels == 0 || wave->framesPerSecond == 0 || (wave->bitsPerSample != 8 && wave->bitsPerSample != 16))
        std::abort();
    const std::uint8_t* begin = wave->samples.data();
    if (!wave->samples.empty() && (begin < data || begin + wave->samples.size() > data + size))
        std::abort();
    if (wave->samples.size() % wave->bytesPerFrame() != 0)
        std::abort();
    // Every sample is read, as the player does.
    unsigned sum = 0;
    for (const std::uint8_t byte : wave->samples)
        sum += byte;
    return static_cast<int>(sum & 0U);
}
