// Reads the tick image back with libsndfile, a reader that shares nothing with the player.
#include "timing/TickSound.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using ostrel::timing::kTickSound;

// libsndfile reads from memory through these callbacks.
struct MemoryImage {
    // Borrowed: the bytes must outlive every read through this image.
    const std::uint8_t* bytes;
    sf_count_t size;
    // Stays between 0 and size, since imageSeek clamps it and imageRead advances it by no more
    // than what is left.
    sf_count_t position = 0;
};

sf_count_t imageLength(void* image) { return static_cast<MemoryImage*>(image)->size; }

sf_count_t imageSeek(sf_count_t offset, int whence, void* opaque) {
    auto* image = static_cast<MemoryImage*>(opaque);
    // Of 50 bytes, SEEK_END with -10 lands on 40; SEEK_CUR with +20 from there would be 60 and
    // stops at 50.
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? image->position : image->size;
    image->position = std::clamp<sf_count_t>(base + offset, 0, image->size);
    return image->position;
}

sf_count_t imageRead(void* destination, sf_count_t count, void* opaque) {
    auto* image = static_cast<MemoryImage*>(opaque);
    // Near the end the read is short: at position 48 of 50, a request for 8 bytes yields 2, and
    // the next one 0.
    const sf_count_t available = std::min(count, image->size - image->position);
    std::memcpy(destination, image->bytes + image->position, static_cast<std::size_t>(available));
    image->position += available;
    return available;
}

// Takes no bytes; the table needs an entry, though the file is opened for reading only.
sf_count_t imageWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t imageTell(void* image) { return static_cast<MemoryImage*>(image)->position; }

TEST(TickSound, IsAFourSampleClickOfOneChannel8BitUnsignedPcmAt48kHz) {
    ASSERT_EQ(kTickSound.size(), 50u);
    MemoryImage image{kTickSound.data(), static_cast<sf_count_t>(kTickSound.size())};
    // The order is that of SF_VIRTUAL_IO's members: length, seek, read, write, tell.
    SF_VIRTUAL_IO io{imageLength, imageSeek, imageRead, imageWrite, imageTell};
    SF_INFO info{};
    // The address of image comes back to each callback as its opaque pointer, so image must live
    // until sf_close.
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &image);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);

    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.frames, 4);
    // Unsigned 8-bit as signed 16-bit: 128 is silence, 255 is +127 and 1 is -127, times 256.
    std::array<short, 8> samples{};
    // Asks for 8 samples but expects 4, so surplus audio data would show up in the count.
    EXPECT_EQ(sf_read_short(file, samples.data(), samples.size()), 4);
    EXPECT_EQ((std::array<short, 4>{samples[0], samples[1], samples[2], samples[3]}),
              (std::array<short, 4>{0, 127 * 256, -127 * 256, 0}));
    sf_close(file);
}

}  // namespace
