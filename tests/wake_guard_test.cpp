// The guard before each target under scripted wake-up latenesses.
#include <gtest/gtest.h>

#include "support/DurationLists.h"

#include "timing/WakeGuard.h"

using ostrel::timing::WakeGuard;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

using namespace ostrel;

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

using test::join;
using test::repeat;

INSTANTIATE_TEST_SUITE_P(
    WakeUps, GuardTable,
    testing::Values(
        GuardCase{"StartsAtTwoMilliseconds", {}, 2000}, GuardCase{"AFewQuietWakeUpsDoNotLowerIt", repeat(50, 10), 2000},
        GuardCase{"AFullQuietHistoryLowersItToTheMinimum", repeat(50, WakeGuard::kHistory), 1000},
        GuardCase{"HalfAgainTheWorstPlusAMargin", join({repeat(50, WakeGuard::kHistory - 1), {2000}}), 3100},
        GuardCase{"ALateWakeUpRaisesItAtOnce", join({repeat(50, 3), {4000}}), 6100},
        GuardCase{"NeverAboveTenMilliseconds", {9000}, 10000},
        GuardCase{"AWakeUpBeyondAnyGuardIsLeftOut", join({repeat(50, WakeGuard::kHistory), {48'000}}), 1000},
        GuardCase{"TheWorstAgesOutOfTheHistory", join({{3000}, repeat(50, WakeGuard::kHistory)}), 1000}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

}  // namespace
