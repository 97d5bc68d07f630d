// The second-boundary scheduler driven by a scripted clock: what it fires, in which order, and when it returns.
#include <algorithm>

#include <gtest/gtest.h>

#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"
#include "timing/SecondScheduler.h"
#include "timing/TimeText.h"

using namespace ostrel;
using test::FakePlatform;

namespace {

// Feeds the timer handler a fixed list of clock readings and compares everything it did, in order,
// with an expected trace. Each case sets the options on a window, scripts the clock, calls the
// handler once and then checks the trace, the displayed time, the use of every sample and the
// scheduler's latches. The latches are read through a free function, not from the window, so a
// latch left set could affect a later call. A second, smaller table checks how a time is turned
// into text.
constexpr platform::PortHandle kPort = 7;

// The defaults describe a run with an open port and every option off, so a row names only what
// differs.
struct Options {
    int preTrig = 0, pps = 0, beep = 0, tick = 0;
    bool portOpen = true;
};

// Samples at 12:00:<second>.<ms>.
struct Sample {
    int second, ms;
};

struct SchedulerCase {
    const char* name;
    Options options;
    std::vector<Sample> samples;
    std::vector<std::string> expectedTrace;  // always followed by re-arming the timer
    // The time of the last sample, cut to hundredths: a script ending at 8.050 s leaves
    // "12:0:8.05".
    std::string expectedDisplay;
};

// What is recorded when the spin begins on a sample at exactly 7.950 s: the display is refreshed
// before the priority goes up. Rows that enter at another time write out their own text.
const std::vector<std::string> kEnterSpin950 = {"repaint 12:0:7.95", "priority time-critical"};
// The line rests high, so a pulse is a drop followed by a return to high.
const std::vector<std::string> kPulse = {"dtr 7 low", "dtr 7 high"};

// Strings shared fragments and literal entries together in the order given, so that a row reads as
// the sequence of events.
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class SchedulerTest : public test::DialogFixture, public testing::WithParamInterface<SchedulerCase> {
protected:
    // Sets the option members and the port handle directly instead of pressing Start, so the
    // scheduler is tested without Start's own checks and calls.
    CPulseDlg& runningWindow(const Options& options) {
        CPulseDlg& window = openWindow();
        window.m_bPreTrig = options.preTrig;
        window.m_b1PPS = options.pps;
        window.m_bBeep = options.beep;
        window.m_bTick = options.tick;
        if (options.portOpen) {
            fake.openablePorts["COM4"] = kPort;
            window.m_hPort = fake.openPort("COM4").handle;
        }
        // Removes the port opening and whatever creating the window recorded; only the handler's
        // calls remain to be compared.
        fake.trace.clear();
        return window;
    }

    void script(const std::vector<Sample>& samples) {
        std::vector<platform::UtcSample> clock;
        for (const Sample& sample : samples)
            clock.push_back(FakePlatform::at(12, 0, sample.second, sample.ms));
        fake.scriptClock(clock);
    }

    // All three latches must be clear on return, otherwise the next timer message would begin as
    // if part of its second had already been handled.
    static void expectLatchesClear() {
        const timing::SchedulerLatches latches = timing::schedulerLatches();
        EXPECT_FALSE(latches.spinning);
        EXPECT_FALSE(latches.edgeDone);
        EXPECT_FALSE(latches.preDone);
    }
};

// Take the row starting at 949 ms with Pre-trig on: 949 is past 900, so the spin begins; 950 gives
// the pulse; 951 and 999 give no second one; 8.000 does nothing because 1 PPS is off; 8.050 ends
// the spin.
TEST_P(SchedulerTest, FiresFromTheFirstQualifyingSampleAndReturnsWithLatchesClear) {
    const SchedulerCase& row = GetParam();
    CPulseDlg& window = runningWindow(row.options);
    script(row.samples);

    // Returns only when the spin is over, so a single call can consume the whole script.
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    std::vector<std::string> expected = row.expectedTrace;
    expected.push_back("timer 100 5ms");
    EXPECT_EQ(fake.trace, expected);
    // The trace alone would not show a spin that ended too soon, since later samples may fire
    // nothing; unused samples reveal it.
    EXPECT_TRUE(fake.clockScriptUsedUp()) << "returned before the last sample";
    EXPECT_EQ(window.itemText(res::IDC_TIME), row.expectedDisplay);
    expectLatchesClear();
}

// The rows fix the limits: spinning begins at 950 ms, or at 900 with Pre-trig, and ends at 50 ms
// of the next second. A first sample at 10 ms still fires the edge, before the priority is raised,
// while one at 60 ms fires nothing. Without a port the spin is the same but no pulse is sent.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, SchedulerTest,
    testing::Values(
        SchedulerCase{"Ms949WithoutPreTriggerReturnsAtOnce", {.tick = 1}, {{7, 949}}, {}, "12:0:7.94"},
        SchedulerCase{"Ms949WithPreTriggerSpinsAndPulsesOnceAt950",
                      {.preTrig = 1},
                      {{7, 949}, {7, 950}, {7, 951}, {7, 999}, {8, 0}, {8, 50}},
                      join({{"repaint 12:0:7.94", "priority time-critical"}, kPulse,
                            {"repaint 12:0:7.95", "priority normal"}}),
                      "12:0:8.05"},
        SchedulerCase{"EdgePulseComesBeforeBeepAndTickAndShowsItsSample",
                      {.pps = 1, .beep = 1, .tick = 1},
                      {{7, 950}, {7, 999}, {8, 0}, {8, 1}, {8, 49}, {8, 50}},
                      join({kEnterSpin950, kPulse, {"repaint 12:0:8.00", "beep 2000Hz 3ms", "tick", "priority normal"}}),
                      "12:0:8.05"},
        SchedulerCase{"PreTriggerAndEdgeInOneSecond",
                      {.preTrig = 1, .pps = 1},
                      {{7, 900}, {7, 950}, {8, 3}, {8, 50}},
                      join({{"repaint 12:0:7.90", "priority time-critical"}, kPulse, {"repaint 12:0:7.95"}, kPulse,
                            {"repaint 12:0:8.00", "priority normal"}}),
                      "12:0:8.05"},
        SchedulerCase{"AllOptionsOffStillSpinsFrom950To50",
                      {.portOpen = true},
                      {{7, 950}, {7, 999}, {8, 0}, {8, 49}, {8, 50}},
                      join({kEnterSpin950, {"priority normal"}}),
                      "12:0:8.05"},
        SchedulerCase{"LateTimerAt10MsFiresAtOnceAndSpinsTo50",
                      {.pps = 1, .tick = 1},
                      {{8, 10}, {8, 30}, {8, 50}},
                      join({kPulse, {"repaint 12:0:8.01", "tick", "repaint 12:0:8.01", "priority time-critical",
                                     "priority normal"}}),
                      "12:0:8.05"},
        SchedulerCase{"NoSampleBelow50MeansNoEdge", {.pps = 1, .beep = 1, .tick = 1}, {{8, 60}}, {}, "12:0:8.06"},
        SchedulerCase{"PreTriggerWithoutPortStillSpinsFrom900ButShowsNothingAt950",
                      {.preTrig = 1, .portOpen = false},
                      {{7, 900}, {7, 950}, {7, 951}, {8, 50}},
                      {"repaint 12:0:7.90", "priority time-critical", "priority normal"},
                      "12:0:8.05"},
        SchedulerCase{"OnePpsWithoutPortDoesNothingAtTheEdge",
                      {.pps = 1, .portOpen = false},
                      {{7, 950}, {8, 0}, {8, 50}},
                      join({kEnterSpin950, {"priority normal"}}),
                      "12:0:8.05"},
        SchedulerCase{"Ms999ShowsNinetyNineHundredths",
                      {.preTrig = 1},
                      {{7, 999}, {8, 50}},
                      // the pre-trigger fires at the first sample at or past 950
                      join({kPulse, {"repaint 12:0:7.99", "repaint 12:0:7.99", "priority time-critical",
                                     "priority normal"}}),
                      "12:0:8.05"}),
    [](const testing::TestParamInfo<SchedulerCase>& info) { return info.param.name; });

TEST_F(SchedulerTest, EachSecondFiresOnceAcrossConsecutiveTimerMessages) {
    CPulseDlg& window = runningWindow({.pps = 1});
    // The four calls use one, three, one and three samples: 7.500 returns at once, 7.950 to 8.050
    // covers the first edge, 8.055 returns at once, and 8.955 to 9.051 covers the second.
    script({{7, 500}, {7, 950}, {8, 0}, {8, 50}, {8, 55}, {8, 955}, {9, 2}, {9, 51}});

    for (int call = 0; call < 4; ++call)
        window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    // One drop for the edge at 8.000 and one for the edge first seen at 9.002.
    EXPECT_EQ(std::count(fake.trace.begin(), fake.trace.end(), "dtr 7 low"), 2);
    EXPECT_EQ(std::count(fake.trace.begin(), fake.trace.end(), "timer 100 5ms"), 4);
    EXPECT_EQ(fake.priority, platform::ThreadPriority::Normal);
    expectLatchesClear();
}

struct TimeTextCase {
    const char* name;
    int hour, minute, second, ms;
    const char* expected;
};

class TimeTextTest : public testing::TestWithParam<TimeTextCase> {};

TEST_P(TimeTextTest, ShowsHundredthsAsTwoTruncatedDigits) {
    const TimeTextCase& row = GetParam();
    // Old content shows that the formatter replaces the string and does not append to it.
    std::string text = "stale";
    timing::formatTimeText(FakePlatform::at(row.hour, row.minute, row.second, row.ms), text);
    EXPECT_EQ(text, row.expected);
}

// Only the hundredths are padded, so 12:00:07.030 reads "12:0:7.03". They are cut, not rounded:
// 995 ms gives 99, where rounding would give 100 and need a carry through seconds, minutes and
// hours.
INSTANTIATE_TEST_SUITE_P(Scheduler, TimeTextTest,
                         testing::Values(TimeTextCase{"FiveMsIsZeroHundredths", 12, 0, 7, 5, "12:0:7.00"},
                                         TimeTextCase{"ThirtyMsKeepsItsLeadingZero", 12, 0, 7, 30, "12:0:7.03"},
                                         TimeTextCase{"Ms995DoesNotCarry", 9, 59, 59, 995, "9:59:59.99"},
                                         TimeTextCase{"Ms999DoesNotCarry", 9, 59, 59, 999, "9:59:59.99"},
                                         TimeTextCase{"Midnight", 0, 0, 0, 0, "0:0:0.00"},
                                         TimeTextCase{"LastMomentOfTheDay", 23, 59, 59, 990, "23:59:59.99"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
