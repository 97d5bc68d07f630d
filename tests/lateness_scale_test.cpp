// The charts' signed scale of lateness at each decade either side of the target,
// on time, and beyond its ends, to the type's limits.
#include <limits>

#include <gtest/gtest.h>

#include "status/LatenessScale.h"

namespace ostrel::status {
namespace {

struct ScaleCase {
    const char* name;
    std::int64_t latenessNs;
    double level;
};

// Each decade is a 5.699th of a side (0.1 µs to 50 ms is 10^5.699), a side half the height.
constexpr double kDecade = 0.5 / 5.69897;

const ScaleCase kCases[] = {
    {"OnTime", 0, 0.5},
    {"WithinTheFloorLate", 100, 0.5},
    {"WithinTheFloorEarly", -60, 0.5},
    {"Late1us", 1'000, 0.5 + kDecade},
    {"Early1us", -1'000, 0.5 - kDecade},
    {"Late10us", 10'000, 0.5 + 2 * kDecade},
    {"Early10us", -10'000, 0.5 - 2 * kDecade},
    {"Late100us", 100'000, 0.5 + 3 * kDecade},
    {"Early100us", -100'000, 0.5 - 3 * kDecade},
    {"Late1ms", 1'000'000, 0.5 + 4 * kDecade},
    {"Early1ms", -1'000'000, 0.5 - 4 * kDecade},
    {"Late10ms", 10'000'000, 0.5 + 5 * kDecade},
    {"Early10ms", -10'000'000, 0.5 - 5 * kDecade},
    {"Late50msAtTheTop", 50'000'000, 1},
    {"Early50msAtTheBottom", -50'000'000, 0},
    {"LateBeyondTheTop", 2'000'000'000, 1},
    {"EarlyBeyondTheBottom", -2'000'000'000, 0},
    {"TheLeastValue", std::numeric_limits<std::int64_t>::min(), 0},
    {"TheGreatestValue", std::numeric_limits<std::int64_t>::max(), 1},
};

TEST(LatenessScale, EarlyBelowTheTargetLateAboveAtEachDecade) {
    for (const ScaleCase& c : kCases)
        EXPECT_NEAR(signedLatenessLevel(c.latenessNs), c.level, 1e-5) << c.name;
}

}  // namespace
}  // namespace ostrel::status
