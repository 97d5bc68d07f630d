// The guard before each target under scripted wake-up latenesses.
#include <gtest/gtest.h>

#include "timing/WakeGuard.h"

using ostrel::timing::WakeGuard;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

struct GuardCase {
    const char* name;
    std::vector<long> wakeUpsUs;
    long expectedUs;
};

class GuardTable : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, StaysAboveTheRecentWorstWakeUp) {
    WakeGuard guard;
    for (long us : GetParam().wakeUpsUs)
        guard.observe(microseconds{us});
    EXPECT_EQ(guard.current(), microseconds{GetParam().expectedUs});
}

std::vector<long> repeat(long us, std::size_t times) { return std::vector<long>(times, us); }

std::vector<long> join(std::initializer_list<std::vector<long>> parts) {
    std::vector<long> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    WakeUps, GuardTable,
    testing::Values(
        GuardCase{"StartsAtTwoMilliseconds", {}, 2000},
        GuardCase{"AFewQuietWakeUpsDoNotLowerIt", repeat(50, 10), 2000},
        GuardCase{"AFullQuietHistoryLowersItToTheMinimum", repeat(50, WakeGuard::kHistory), 1000},
        GuardCase{"HalfAgainTheWorstPlusAMargin", join({repeat(50, WakeGuard::kHistory - 1), {2000}}), 3100},
        GuardCase{"ALateWakeUpRaisesItAtOnce", join({repeat(50, 3), {4000}}), 6100},
        GuardCase{"NeverAboveTenMilliseconds", {9000}, 10000},
        GuardCase{"AWakeUpBeyondAnyGuardIsLeftOut", join({repeat(50, WakeGuard::kHistory), {48'000}}), 1000},
        GuardCase{"TheWorstAgesOutOfTheHistory", join({{3000}, repeat(50, WakeGuard::kHistory)}), 1000}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

}  // namespace
