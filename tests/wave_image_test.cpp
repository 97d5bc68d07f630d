// The WAVE reader against the tick image and damaged or unsupported variants of it.
#include "os/linux/sound/WaveImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "timing/TickSound.h"

namespace {

using ostrel::os::linux_sound::parseWaveImage;

using Image = std::vector<std::uint8_t>;

struct Format {
    unsigned channels;
    unsigned framesPerSecond;
    unsigned bitsPerSample;
    // One frame holds a sample for each channel, so the same four data bytes are 4 mono 8-bit
    // frames or 1 stereo 16-bit frame.
    std::size_t frames;
};

struct WaveCase {
    std::string name;
    std::function<void(Image&)> change;  // applied to a copy of the tick image
    std::optional<Format> expected;      // nothing: the image is refused
};

// Stores the low byte first, as WAVE headers do: 300 becomes 44, 1. An offset outside the image
// throws through at() instead of writing past its end.
void setLe16(Image& image, std::size_t offset, unsigned value) {
    image.at(offset) = static_cast<std::uint8_t>(value);
    image.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Offsets in the tick image.
constexpr std::size_t kChannels = 22;
constexpr std::size_t kBlockAlign = 32;
constexpr std::size_t kBitsPerSample = 34;
// The size field is four bytes wide, but setLe16 changes only the lower two, which is enough for
// sizes this small.
constexpr std::size_t kDataSize = 42;

// Failures name the row, not its bytes.
void PrintTo(const WaveCase& row, std::ostream* out) { *out << row.name; }

const std::vector<WaveCase> kCases = {
    {"TickImage", [](Image&) {}, Format{1, 48000, 8, 4}},
    {"StereoSixteenBit",
     [](Image& image) {
         setLe16(image, kChannels, 2);
         // Block align is bytes per frame, 2 channels times 2 bytes, and has to change along with
         // the other two fields.
         setLe16(image, kBlockAlign, 4);
         setLe16(image, kBitsPerSample, 16);
     },
     Format{2, 48000, 16, 1}},
    {"UnknownChunkBeforeData",
     [](Image& image) {
         const Image padded = {'L', 'I', 'S', 'T', 1, 0, 0, 0, 'x', 0};  // odd size, one pad byte
         // Offset 38 is where the data chunk's tag starts, so the reader must step over 8 header
         // bytes, 1 content byte and the pad byte to find it.
         image.insert(image.begin() + 38, padded.begin(), padded.end());
     },
     Format{1, 48000, 8, 4}},
    {"Truncated", [](Image& image) { image.pop_back(); }, std::nullopt},
    {"WrongRiffTag", [](Image& image) { image[0] = 'X'; }, std::nullopt},
    {"WrongWaveTag", [](Image& image) { image[8] = 'X'; }, std::nullopt},
    {"NotPcm", [](Image& image) { setLe16(image, 20, 3); }, std::nullopt},
    {"TwentyFourBits", [](Image& image) { setLe16(image, kBitsPerSample, 24); }, std::nullopt},
    {"NoChannels", [](Image& image) { setLe16(image, kChannels, 0); }, std::nullopt},
    {"PartialFrame",
     [](Image& image) {
         setLe16(image, kBitsPerSample, 16);
         setLe16(image, kDataSize, 3);
         // Keeps the bytes present equal to the declared size of 3, so this row is not just
         // another truncated image.
         image.pop_back();
     },
     std::nullopt},
    {"NoDataChunk", [](Image& image) { image[38] = 'X'; }, std::nullopt},
    {"Empty", [](Image& image) { image.clear(); }, std::nullopt},
};

class WaveImageTest : public testing::TestWithParam<WaveCase> {};

TEST_P(WaveImageTest, ReadsFormatAndSamplesOrRefuses) {
    const WaveCase& row = GetParam();
    Image image(ostrel::timing::kTickSound.begin(), ostrel::timing::kTickSound.end());
    row.change(image);

    const auto wave = parseWaveImage(image);

    // Ends the test on a mismatch, so the reads below never touch an empty optional.
    ASSERT_EQ(wave.has_value(), row.expected.has_value());
    if (!wave)
        return;
    EXPECT_EQ(wave->channels, row.expected->channels);
    EXPECT_EQ(wave->framesPerSecond, row.expected->framesPerSecond);
    EXPECT_EQ(wave->bitsPerSample, row.expected->bitsPerSample);
    EXPECT_EQ(wave->frameCount(), row.expected->frames);
    // Accepted rows change only what precedes the samples, so the last four bytes of the untouched
    // tick image serve for all of them.
    const auto tickSamples = std::span(ostrel::timing::kTickSound).last(4);
    // Passing both end iterators compares the lengths too, so a missing or extra sample byte
    // fails.
    EXPECT_TRUE(std::equal(wave->samples.begin(), wave->samples.end(), tickSamples.begin(), tickSamples.end()));
}

INSTANTIATE_TEST_SUITE_P(Rows, WaveImageTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
