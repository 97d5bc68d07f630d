// The headless run's wake-ups: just past each turn of the second and at the
// engine's events, counted on a clock the test sets; nothing wakes it otherwise.
#include <gtest/gtest.h>
#include <QtTest/QTest>

#include "headless/RunWakeups.h"
#include "os/linux/system/EventFdSignal.h"
#include "support/EngineFakes.h"
#include "support/FixedClock.h"

using namespace ostrel;
using headless::RunWakeups;
using test::simNs;

namespace {

using SetClock = test::FixedClock;

TEST(RunWakeups, AimsJustPastTheNextTurn) {
    const struct {
        std::int64_t nowNs;
        long long expectedMs;
    } rows[] = {
        {simNs(12, 0, 0, 0), 1001},      // on the turn: the next one
        {simNs(12, 0, 0, 300), 701},     //
        {simNs(12, 0, 0, 998, 1), 3},    // a part of a millisecond counts whole
        {simNs(12, 0, 0, 999, 999), 2},  //
    };
    for (const auto& row : rows)
        EXPECT_EQ(RunWakeups::untilNextTurn(os::UtcSample::fromNanoseconds(row.nowNs)).count(), row.expectedMs)
            << test::simText(row.nowNs);
}

// Bounds on waits only; what is judged is how many wake-ups came.
constexpr int kWaitBoundMs = 10'000;
constexpr int kQuietMs = 200;

TEST(RunWakeups, WakeForTheTurnAndForEventsAndOtherwiseSleep) {
    SetClock clock(simNs(12, 0, 0, 995));
    os::linux_event::EventFdSignal engineEvents;
    std::vector<std::int64_t> wokeAt;
    // Each wake-up finds the clock where the test left it, then moves it a
    // tenth into the next second: the next turn is 900 ms away.
    RunWakeups wakeups(clock, engineEvents, [&] {
        wokeAt.push_back(clock.atNs);
        clock.atNs = simNs(12, 0, 1, 100);
    });
    wakeups.start();

    // The turn, 6 ms away.
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakeups.count() == 1; }, kWaitBoundMs));
    QTest::qWait(kQuietMs);
    EXPECT_EQ(wakeups.count(), 1u) << "woken with nothing to do";

    // Two events raised before the loop hears them wake it once.
    engineEvents.raise();
    engineEvents.raise();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wakeups.count() == 2; }, kWaitBoundMs));
    QTest::qWait(kQuietMs);
    EXPECT_EQ(wakeups.count(), 2u);

    // Stopped, nothing wakes it.
    wakeups.stop();
    engineEvents.raise();
    QTest::qWait(kQuietMs);
    EXPECT_EQ(wakeups.count(), 2u);
    EXPECT_EQ(wokeAt, (std::vector<std::int64_t>{simNs(12, 0, 0, 995), simNs(12, 0, 1, 100)}));
}

}  // namespace
