// The hand-over of a whole value from one thread to another: the reader sees
// the latest value written, never a mix of two, and never loses the last one.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "timing/TripleBuffer.h"

namespace {

using ostrel::timing::TripleBuffer;

// A value much wider than one atomic word, each of whose words says which value it belongs to.
struct Wide {
    std::array<std::uint64_t, 24> words{};
    static Wide numbered(std::uint64_t n) {
        Wide wide;
        wide.words.fill(n);
        return wide;
    }
    bool whole() const {
        for (std::uint64_t word : words)
            if (word != words[0])
                return false;
        return true;
    }
};

// Each step: publish the value given (0: none), then take; the value taken.
struct Step {
    std::uint64_t published;
    std::uint64_t taken;
};

struct OrderCase {
    const char* name;
    std::vector<Step> steps;
};

class TripleBufferOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(TripleBufferOrder, TakesTheLatestPublished) {
    TripleBuffer<Wide> buffer{Wide::numbered(100)};
    int step = 0;
    for (const Step& s : GetParam().steps) {
        if (s.published != 0)
            buffer.publish(Wide::numbered(s.published));
        const Wide& taken = buffer.take();
        EXPECT_TRUE(taken.whole()) << "step " << step;
        EXPECT_EQ(taken.words[0], s.taken) << "step " << step;
        ++step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TripleBufferOrder,
    testing::Values(OrderCase{"TheInitialValueUntilOneIsPublished", {{0, 100}, {0, 100}}},
                    OrderCase{"EachPublishedValueInTurn", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
                    OrderCase{"ATakeWithNothingNewKeepsTheValue", {{1, 1}, {0, 1}, {0, 1}, {2, 2}, {0, 2}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// Several publications between two takes: the last wins, whatever the copies' turn.
TEST(TripleBuffer, ManyPublishedBetweenTakesGiveTheLast) {
    TripleBuffer<Wide> buffer;
    std::uint64_t next = 1;
    for (int burst = 1; burst <= 7; ++burst) {
        for (int i = 0; i < burst; ++i)
            buffer.publish(Wide::numbered(next++));
        EXPECT_EQ(buffer.take().words[0], next - 1) << "burst of " << burst;
    }
}

// One thread publishes numbered values as fast as it can while another takes:
// every value taken is whole, none is older than one taken before it, and
// the last published is the one taken once the writer is done.
TEST(TripleBuffer, AcrossThreadsNoValueIsTornOrLost) {
    constexpr std::uint64_t kValues = 200'000;
    TripleBuffer<Wide> buffer{Wide::numbered(0)};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (std::uint64_t n = 1; n <= kValues; ++n)
            buffer.publish(Wide::numbered(n));
        done.store(true, std::memory_order_release);
    });
    std::uint64_t torn = 0, backwards = 0, last = 0;
    bool finished = false;
    while (!finished) {
        finished = done.load(std::memory_order_acquire);  // before the take: the take then sees the last value
        const Wide& taken = buffer.take();
        torn += taken.whole() ? 0 : 1;
        backwards += taken.words[0] < last ? 1 : 0;
        last = taken.words[0];
    }
    writer.join();
    EXPECT_EQ(torn, 0u);
    EXPECT_EQ(backwards, 0u);
    EXPECT_EQ(last, kValues);
}

}  // namespace
