// Reads the tick image back field by field at the offsets that RIFF/WAVE fixes.
#include "timing/TickSound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ostrel::timing::kTickSound;

constexpr std::size_t kFormatChunk = 12;
constexpr std::size_t kFormatBody = kFormatChunk + 8;

std::string tagAt(std::size_t offset) {
    return std::string(kTickSound.begin() + offset, kTickSound.begin() + offset + 4);
}

std::uint32_t le16At(std::size_t offset) {
    return kTickSound.at(offset) | kTickSound.at(offset + 1) << 8;
}

std::uint32_t le32At(std::size_t offset) {
    return le16At(offset) | le16At(offset + 2) << 16;
}

// The data chunk follows the format chunk, whose length the image states.
std::size_t dataChunkOffset() {
    return kFormatBody + le32At(kFormatChunk + 4);
}

TEST(TickSound, IsARiffWaveImageWhoseChunksEndAtItsLastByte) {
    EXPECT_EQ(tagAt(0), "RIFF");
    EXPECT_EQ(le32At(4) + 8, 50u);
    EXPECT_EQ(tagAt(8), "WAVE");
    EXPECT_EQ(tagAt(kFormatChunk), "fmt ");
    ASSERT_EQ(tagAt(dataChunkOffset()), "data");
    EXPECT_EQ(dataChunkOffset() + 8 + le32At(dataChunkOffset() + 4), 50u);
}

TEST(TickSound, IsOneChannelOfEightBitUnsignedPcmAt48kHz) {
    EXPECT_EQ(le16At(kFormatBody + 0), 1u) << "PCM";
    EXPECT_EQ(le16At(kFormatBody + 2), 1u) << "channels";
    EXPECT_EQ(le32At(kFormatBody + 4), 48000u) << "frames per second";
    EXPECT_EQ(le32At(kFormatBody + 8), 48000u) << "bytes per second";
    EXPECT_EQ(le16At(kFormatBody + 12), 1u) << "bytes per frame";
    EXPECT_EQ(le16At(kFormatBody + 14), 8u) << "bits per sample";
    EXPECT_EQ(le16At(kFormatBody + 16), 0u) << "extra format bytes";
}

TEST(TickSound, IsFourFramesOfRestPeakTroughRest) {
    const std::size_t dataBody = dataChunkOffset() + 8;
    const std::size_t bytesPerFrame = le16At(kFormatBody + 12);
    ASSERT_EQ(le32At(dataChunkOffset() + 4) / bytesPerFrame, 4u);
    const std::vector<std::uint8_t> samples(kTickSound.begin() + dataBody, kTickSound.begin() + dataBody + 4);
    EXPECT_EQ(samples, (std::vector<std::uint8_t>{128, 255, 1, 128}));
}

}  // namespace
