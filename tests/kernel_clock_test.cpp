// The kernel's clock state decoded from adjtimex(), and the leap second on the time display.
#include "os/linux/clock/AdjtimexClock.h"

#include <time.h>

#include <string>

#include <gtest/gtest.h>

#include "status/TimeText.h"
#include "support/FakePlatform.h"

using namespace ostrel::status;

namespace ostrel {
namespace {

using Leap = os::KernelClockState::Leap;

// Non-zero on purpose in every row, so the zero expected after a refused call can be told from a
// copied value.
constexpr long kSomeSecond = 1'797'323'401;  // 2026-12-15T08:30:01Z

// The first five numbers go into the call result and the timex; the last three are what the
// decoder must make of them. The two error fields serve as both input and expected value, unless
// the call failed.
struct ClockStateCase {
    const char* name;
    int result;  // what adjtimex() returned
    int status;
    long maxErrorUs, estErrorUs;
    long fraction;  // tx.time.tv_usec: microseconds, or nanoseconds with STA_NANO
    bool unsynchronized;
    Leap leap;
    // Expected fraction in nanoseconds. Plain microseconds are scaled, 250'000 to 250'000'000;
    // with STA_NANO the 123'456'789 passes through unchanged.
    std::int32_t nanoseconds;
};

class ClockStateTest : public testing::TestWithParam<ClockStateCase> {};

// Fills a timex by hand and gives it straight to clockStateFrom(), so states that are rare on a
// real machine, such as a leap second in progress, can be checked.
TEST_P(ClockStateTest, DecodesTheKernelsAnswer) {
    const ClockStateCase& row = GetParam();
    struct timex tx {};
    tx.status = row.status;
    tx.maxerror = row.maxErrorUs;
    tx.esterror = row.estErrorUs;
    tx.time.tv_sec = kSomeSecond;
    tx.time.tv_usec = row.fraction;
    tx.tai = 37;

    const os::KernelClockState state = os::linux_clock::clockStateFrom(row.result, tx);

    EXPECT_EQ(state.unsynchronized, row.unsynchronized);
    EXPECT_EQ(state.leap, row.leap);
    // The timex is filled for the refused call too, which proves that a negative result makes the
    // decoder ignore it: 12'000 in, 0 out.
    const bool failed = row.result < 0;
    EXPECT_EQ(state.maxErrorUs, failed ? 0 : row.maxErrorUs);
    EXPECT_EQ(state.estErrorUs, failed ? 0 : row.estErrorUs);
    EXPECT_EQ(state.time.seconds, failed ? 0 : kSomeSecond);
    EXPECT_EQ(state.time.nanoseconds, row.nanoseconds);
    EXPECT_EQ(state.taiOffsetSeconds, failed ? 0 : 37);
}

// The pair around the ceiling fixes the boundary: 16'000'000 counts as unsynchronized even with
// TIME_OK and no STA_UNSYNC, while 15'999'999 does not. The refused row carries STA_INS and must
// still report no leap.
INSTANTIATE_TEST_SUITE_P(
    KernelClock, ClockStateTest,
    testing::Values(
        ClockStateCase{"SynchronizedInMicroseconds", TIME_OK, STA_PLL, 12'000, 300, 250'000, false, Leap::None,
                       250'000'000},
        ClockStateCase{"NanosecondsWithStaNano", TIME_OK, STA_PLL | STA_NANO, 12'000, 300, 123'456'789, false,
                       Leap::None, 123'456'789},
        ClockStateCase{"UnsyncFlag", TIME_ERROR, STA_UNSYNC, 1'000, 300, 0, true, Leap::None, 0},
        ClockStateCase{"MaxErrorAtTheCeiling", TIME_OK, 0, 16'000'000, 16'000'000, 0, true, Leap::None, 0},
        ClockStateCase{"MaxErrorJustBelowTheCeiling", TIME_OK, 0, 15'999'999, 300, 0, false, Leap::None, 0},
        ClockStateCase{"InsertionArmed", TIME_INS, STA_PLL | STA_INS, 12'000, 300, 0, false, Leap::InsertArmed, 0},
        ClockStateCase{"DeletionArmed", TIME_DEL, STA_PLL | STA_DEL, 12'000, 300, 0, false, Leap::DeleteArmed, 0},
        ClockStateCase{"InsertionInProgress", TIME_OOP, STA_PLL | STA_INS, 12'000, 300, 500'000, false,
                       Leap::InProgress, 500'000'000},
        ClockStateCase{"WaitingAfterTheLeap", TIME_WAIT, STA_PLL, 12'000, 300, 0, false, Leap::None, 0},
        ClockStateCase{"CallRefused", -1, STA_PLL | STA_INS, 12'000, 300, 0, true, Leap::None, 0}),
    [](const auto& info) { return info.param.name; });

// Brackets the reading between two of CLOCK_REALTIME, so it needs no known time. A clock set back
// while the test runs would break the bounds.
TEST(KernelClock, ReadsTheSystemClock) {
    timespec before{};
    timespec after{};
    ::clock_gettime(CLOCK_REALTIME, &before);
    const os::KernelClockState state = os::linux_clock::AdjtimexClock().read();
    ::clock_gettime(CLOCK_REALTIME, &after);

    // Joins both parts into one number, so a reading just after a second's turn compares correctly
    // with one just before it. Parameters of 64 bits keep the product, about 1.8e18 today, from
    // overflowing.
    const auto ns = [](std::int64_t seconds, std::int64_t nanoseconds) {
        return seconds * 1'000'000'000 + nanoseconds;
    };
    EXPECT_GE(ns(state.time.seconds, state.time.nanoseconds), ns(before.tv_sec, before.tv_nsec));
    EXPECT_LE(ns(state.time.seconds, state.time.nanoseconds), ns(after.tv_sec, after.tv_nsec));
}

struct LeapTextCase {
    const char* name;
    int hour, minute, second, ms;
    bool leapSecond;
    const char* expected;
};

class LeapTimeTextTest : public testing::TestWithParam<LeapTextCase> {};

// The flag alone changes nothing in these rows: the reading has to be in 23:59:59 before its
// seconds show as 60.
TEST_P(LeapTimeTextTest, ShowsTheInsertedSecondAsSixty) {
    const LeapTextCase& row = GetParam();
    // Starts with old content to show that the formatter replaces the string and does not append
    // to it.
    std::string text = "stale";
    status::formatTimeText(test::FakePlatform::at(row.hour, row.minute, row.second, row.ms), text, row.leapSecond);
    EXPECT_EQ(text, row.expected);
}

// The rows also fix the format: hundredths are cut, not rounded, so 5 ms reads .00, and a minute
// of 0 is written as a single digit.
INSTANTIATE_TEST_SUITE_P(
    KernelClock, LeapTimeTextTest,
    testing::Values(LeapTextCase{"RepeatedSecondReadsSixty", 23, 59, 59, 250, true, "23:59:60.25"},
                    LeapTextCase{"SameReadingWithoutTheLeap", 23, 59, 59, 250, false, "23:59:59.25"},
                    LeapTextCase{"SecondBeforeTheLeapUnchanged", 23, 59, 58, 990, true, "23:59:58.99"},
                    LeapTextCase{"OtherMinuteUnchanged", 12, 0, 59, 5, true, "12:0:59.00"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel
