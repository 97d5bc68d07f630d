// The guard before each target under scripted wake-up latenesses.
#include <gtest/gtest.h>

#include "support/DurationLists.h"

#include "timing/WakeGuard.h"

using ostrel::timing::WakeGuard;
using std::chrono::microseconds;
using std::chrono::milliseconds;

namespace {

using namespace ostrel;

// One script of wake-up latenesses and the guard expected after the last of them. The rows leave
// out the period when the targets are a second apart.
struct GuardCase {
    const char* name;
    std::vector<long> wakeUpsUs;
    // An exact figure: the test compares for equality, so any change to the guard's factor, margin
    // or limits means working these out again.
    long expectedUs;
    std::chrono::milliseconds period{1000};  // how far apart the targets are
};

class GuardTable : public testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, StaysAboveTheRecentWorstWakeUp) {
    WakeGuard guard;
    // Fitted before any wake-up is observed, so a row with an empty script shows what the period
    // alone does: 2000 us at one second, 160 us at 20 ms.
    guard.fitPeriod(GetParam().period);
    // Oldest first. The order matters to the row where 3000 us comes before a full history of 50
    // us: the late one has dropped out by the end and the guard is back at 1000 us.
    for (long us : GetParam().wakeUpsUs)
        guard.observe(microseconds{us});
    EXPECT_EQ(guard.current(), microseconds{GetParam().expectedUs});
}

using test::join;
using test::repeat;

// The expected values are one and a half times the worst wake-up plus 100 us, then held between
// floor and ceiling: 4000 gives 6100, while 9000 would give 13600 and is cut to 10000. At a 20 ms
// period, 20 gives 130, under the ceiling of 160. The row names become test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    WakeUps, GuardTable,
    testing::Values(
        GuardCase{"StartsAtTwoMilliseconds", {}, 2000}, GuardCase{"AFewQuietWakeUpsDoNotLowerIt", repeat(50, 10), 2000},
        GuardCase{"AFullQuietHistoryLowersItToTheMinimum", repeat(50, WakeGuard::kHistory), 1000},
        GuardCase{"HalfAgainTheWorstPlusAMargin", join({repeat(50, WakeGuard::kHistory - 1), {2000}}), 3100},
        GuardCase{"ALateWakeUpRaisesItAtOnce", join({repeat(50, 3), {4000}}), 6100},
        GuardCase{"NeverAboveTenMilliseconds", {9000}, 10000},
        GuardCase{"AWakeUpBeyondAnyGuardIsLeftOut", join({repeat(50, WakeGuard::kHistory), {48'000}}), 1000},
        GuardCase{"TheWorstAgesOutOfTheHistory", join({{3000}, repeat(50, WakeGuard::kHistory)}), 1000},
        // Faster schedules: the floor is 0.5 % of the period, at least 100 us;
        // the ceiling 0.8 % of it.
        GuardCase{"TenASecondQuietFloorIsHalfAMillisecond", repeat(50, WakeGuard::kHistory), 500, milliseconds{100}},
        GuardCase{"TenASecondNeverAboveEightHundredMicroseconds", {4000}, 800, milliseconds{100}},
        GuardCase{"FiftyASecondQuietFollowsTheWorst", repeat(20, WakeGuard::kHistory), 130, milliseconds{20}},
        GuardCase{"FiftyASecondNeverBelowTheShortestFloor", repeat(0, WakeGuard::kHistory), 100, milliseconds{20}},
        GuardCase{"FiftyASecondStartsAtItsCeiling", {}, 160, milliseconds{20}},
        GuardCase{"FiftyASecondALateWakeUpHoldsItAtItsCeiling", join({repeat(20, WakeGuard::kHistory), {6000}}), 160,
                  milliseconds{20}},
        GuardCase{"FiveASecondCeilingIsOnePointSixMilliseconds", {2000}, 1600, milliseconds{200}}),
    [](const testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// The guard before a pulse's end, after the call that began it.
struct WidthCase {
    const char* name;
    std::vector<long> wakeUpsUs;
    // The pulse width handed to the guard, separate from the period: the rows vary one while the
    // other stays put.
    std::chrono::milliseconds width;
    long expectedUs;
    std::chrono::milliseconds period{1000};
};

class WidthGuardTable : public testing::TestWithParam<WidthCase> {};

TEST_P(WidthGuardTable, FollowsTheWorstWakeUpAboveAShareOfTheWidth) {
    WakeGuard guard;
    guard.fitPeriod(GetParam().period);
    for (long us : GetParam().wakeUpsUs)
        guard.observe(microseconds{us});
    EXPECT_EQ(guard.forWidth(GetParam().width), microseconds{GetParam().expectedUs});
}

// Rows with this many wake-ups and with one fewer pin both sides of the threshold: for a 20 ms
// width the guard is 175 us at it and still 2000 us just below.
constexpr long kTrusted = WakeGuard::kWakeUpsToTrust;

// The same sum applies, with a floor of 0.5 % of the width and at least 100 us. Wake-ups of 50 us
// give 175, which stands for 20 ms but is lifted to 500 for 100 ms. In the last row the 20 ms
// period's ceiling cuts 175 to 160.
INSTANTIATE_TEST_SUITE_P(
    WakeUps, WidthGuardTable,
    testing::Values(
        WidthCase{"UntilTrustedItIsTheGuardOfAnyTarget", repeat(50, kTrusted - 1), milliseconds{20}, 2000},
        WidthCase{"TwentyMillisecondsFollowsTheWorst", repeat(50, kTrusted), milliseconds{20}, 175},
        WidthCase{"ALateWakeUpRaisesItAtOnce", join({repeat(50, kTrusted), {400}}), milliseconds{20}, 700},
        WidthCase{"AHundredMillisecondsNeverBelowHalfAMillisecond", repeat(50, kTrusted), milliseconds{100}, 500},
        WidthCase{"OneMillisecondNeverBelowTheShortestFloor", repeat(0, kTrusted), milliseconds{1}, 100},
        WidthCase{"ASecondIsTheGuardOfAnyTarget", repeat(50, kTrusted), milliseconds{1000}, 1000},
        WidthCase{"NeverAboveTheGuardOfAnyTarget", join({repeat(50, kTrusted), {2000}}), milliseconds{20}, 3100},
        WidthCase{"NeverAboveTheCeilingOfAFastSchedule", repeat(50, kTrusted), milliseconds{1}, 160, milliseconds{20}}),
    [](const testing::TestParamInfo<WidthCase>& info) { return std::string(info.param.name); });

}  // namespace
