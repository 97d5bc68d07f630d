// "Start at…": the dialog reads the time as the command line does, the window
// arms its run and says so, Stop disarms, and a run with a count ends by itself.
#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"
#include "support/RunThenParkClock.h"
#include "ui/StartAtDialog.h"
#include "ui/StateLight.h"
#include "ui/WindowGlance.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The handle the fake gives out for COM4 in the tests below. The trace checks look for it as text,
// " low 7" and " high 7", so a new number here means changing those strings too.
constexpr os::PortHandle kPort = 7;

// Drives the dialog as a user would, finding its fields by object name. findChild() gives null for
// a name it does not find and the result is used unchecked, so renaming a field in the dialog
// crashes these tests instead of failing them.
void fillIn(ui::StartAtDialog& dialog, const char* time, int count) {
    dialog.findChild<QLineEdit*>(QStringLiteral("time"))->setText(QString::fromLatin1(time));
    dialog.findChild<QSpinBox*>(QStringLiteral("count"))->setValue(count);
    // The click runs the button's handlers before it returns, so callers can read the dialog's
    // verdict on the next line.
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}

TEST(StartAtDialog, RefusesATimeThatDoesNotReadAndKeepsIt) {
    ui::StartAtDialog dialog;
    dialog.show();
    // Minute 60 is one past the last valid minute, in an otherwise well-formed time.
    fillIn(dialog, "12:60:00", 0);

    EXPECT_TRUE(dialog.isVisible());
    // A fresh dialog's result is already Rejected, so this check says little alone; with the
    // visibility check above it shows that Ok neither accepted nor closed the dialog.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problem"));
    EXPECT_TRUE(problem->isVisibleTo(&dialog));
    EXPECT_EQ(problem->text().toStdString(), "'12:60:00' is not " + pulse::startTimeWords() + ".");
    EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("time"))->text(), QStringLiteral("12:60:00"));

    // The field shows its own hint whole.
    auto* time = dialog.findChild<QLineEdit*>(QStringLiteral("time"));
    EXPECT_GT(time->contentsRect().width(), time->fontMetrics().horizontalAdvance(time->placeholderText()))
        << time->placeholderText().toStdString();

    // The same dialog is answered again: a refusal must leave it open and able to take a corrected
    // time.
    fillIn(dialog, "2026-12-16T12:00:00Z", 5);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.start(), pulse::parseStartTime("2026-12-16T12:00:00Z"));
    EXPECT_EQ(dialog.count(), 5u);
}

// A date past the latest start that can be counted, or one already past, is refused;
// a time of day always means its next occurrence.
struct RefusalCase {
    // Becomes the last part of the test's name, so GoogleTest wants it unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* start;
    const char* refusal;  // "" for none
};

// These cases register under "Starts/StartTimeRefusal". The plain TEST further down uses the bare
// suite name, so the two different fixture classes do not meet in one suite, which GoogleTest
// would report as a failure.
class StartTimeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(StartTimeRefusal, SaysWhyInOneSentence) {
    // 2027-01-02T12:00:00.5Z
    const os::UtcSample now{1'798'891'200, 500'000'000};
    const std::optional<pulse::StartTime> start = pulse::parseStartTime(GetParam().start);
    // Every start in the table must read as a time; stopping here keeps the next line from
    // dereferencing an empty optional.
    ASSERT_TRUE(start) << GetParam().start;
    EXPECT_EQ(pulse::startTimeRefusal(*start, now).value_or(""), GetParam().refusal);
}

// The dates sit on both sides of two limits. A signed 64-bit count of nanoseconds since 1970 runs
// out on 2262-04-11, so 2262-04-12 is just beyond it, while the start of 2262 is the last
// accepted. With now at 12:00:00.5, the start 12:00:00 is half a second gone and refused, and
// 12:00:01 is half a second ahead and accepted.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartTimeRefusal,
    testing::Values(
        RefusalCase{"InTheYear3000", "3000-01-01T00:00:00Z",
                    "3000-01-01T00:00:00Z is later than 2262-01-01T00:00:00Z, the latest start the program can count "
                    "to."},
        RefusalCase{"PastTheNanosecondCount", "2262-04-12T00:00:00Z",
                    "2262-04-12T00:00:00Z is later than 2262-01-01T00:00:00Z, the latest start the program can count "
                    "to."},
        RefusalCase{"TheLastYear", "9999-12-31T23:59:59Z",
                    "9999-12-31T23:59:59Z is later than 2262-01-01T00:00:00Z, the latest start the program can count "
                    "to."},
        RefusalCase{"TheLatestCounted", "2262-01-01T00:00:00Z", ""},
        RefusalCase{"AnHourAgo", "2027-01-02T11:00:00Z",
                    "2027-01-02T11:00:00Z has already passed: name a time still to come, or a time of day for its "
                    "next occurrence."},
        RefusalCase{"ThisSecondHalfGone", "2027-01-02T12:00:00Z",
                    "2027-01-02T12:00:00Z has already passed: name a time still to come, or a time of day for its "
                    "next occurrence."},
        RefusalCase{"TheNextSecond", "2027-01-02T12:00:01Z", ""},
        RefusalCase{"ATimeOfDayAlreadyPassedToday", "11:00:00", ""}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Its next occurrence, tomorrow: not "in 0 s".
TEST(StartTimeRefusal, ATimeOfDayPassedTodayIsArmedForTomorrow) {
    const os::UtcSample now{1'798'891'200, 500'000'000};
    const os::UtcSample start = pulse::startInstant(*pulse::parseStartTime("11:00:00"), now);
    // From 12:00:00 today to 11:00:00 tomorrow is 23 hours, 82800 s. Only whole seconds are
    // compared, so the half second in now plays no part.
    EXPECT_EQ(start.seconds, now.seconds + 23 * 3600);
}

TEST(StartAtDialog, RefusesADateItCannotArmForAndSaysWhy) {
    const os::UtcSample now{1'798'891'200, 500'000'000};
    // The dialog takes its clock as a function; a fixed one keeps the verdict on these dates the
    // same whenever the test runs.
    ui::StartAtDialog dialog(nullptr, [now] { return now; });
    dialog.show();
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problem"));
    for (const char* start : {"3000-01-01T00:00:00Z", "2027-01-02T11:00:00Z"}) {
        fillIn(dialog, start, 3);
        EXPECT_TRUE(dialog.isVisible()) << start;
        EXPECT_NE(dialog.result(), QDialog::Accepted) << start;
        // If startTimeRefusal() ever stopped refusing one of these, the expected text would become
        // "accepted", and the mismatch would fail the test with a readable message.
        EXPECT_EQ(problem->text().toStdString(),
                  pulse::startTimeRefusal(*pulse::parseStartTime(start), now).value_or("accepted"));
    }
    fillIn(dialog, "2027-01-02T13:00:00Z", 3);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

class StartAtTest : public test::DialogFixture {
protected:
    // "Start at…" from the window's menu, answered with `time` and `count`.
    static void startAt(CPulseDlg& window, const char* time, int count) {
        // Queued before the command is sent, because the command does not return while the modal
        // dialog is open. The timer fires inside the dialog's own event loop, when the captured
        // references are still alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<ui::StartAtDialog*>(QApplication::activeModalWidget());
            // An ASSERT in a lambda leaves only the lambda; the test itself carries on after
            // startAt().
            ASSERT_NE(dialog, nullptr) << "Start at… opened no dialog";
            fillIn(*dialog, time, count);
            // A refused answer leaves the dialog open. Closing it lets the command return, so the
            // test fails on its later checks instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        window.sendSystemCommand(CPulseDlg::IDM_STARTAT);
    }
    static std::string statusLine(CPulseDlg& window) { return window.item(IDC_STATUS)->accessibleName().toStdString(); }
};

TEST_F(StartAtTest, ArmsTheRunSaysSoAndStopDisarms) {
    // Twenty equal samples hold the window's clock at 12:00:07.500, so the countdown does not hang
    // on how many times the window reads it.
    fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 7, 500)));
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "");

    startAt(window, "12:02:00", 0);

    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
    EXPECT_FALSE(window.isSystemMenuItemEnabled(CPulseDlg::IDM_STARTAT));
    // The tick is called by hand instead of waiting for a real second. From 12:00:07.5 to 12:02:00
    // is 112.5 s, shown as 1 min 53 s; the check below is on the start of the line only, so more
    // text may follow.
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);
    // Armed is its own state, said first in the status line and shown by its own light.
    EXPECT_EQ(statusLine(window).rfind("Armed: first pulse at 12:02:00 UTC, in 1 min 53 s", 0), 0u)
        << statusLine(window);
    EXPECT_EQ(window.glance().light().colour(), status::LightColour::Blue);

    window.OnStartStop();
    EXPECT_EQ(statusLine(window), "Stopped");
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    EXPECT_TRUE(window.isSystemMenuItemEnabled(CPulseDlg::IDM_STARTAT));
}

// A count whose places did not all get their pulse says how many did: the
// window claims no pulse that did not leave.
struct CountedEndWordsCase {
    const char* name;
    std::deque<int> lowErrors;  // the pulses' leading calls' errors in order; then 0
    const char* statusLine;
};

// StartAtTest already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class CountedEndWordsTest : public StartAtTest, public testing::WithParamInterface<CountedEndWordsCase> {};

TEST_P(CountedEndWordsTest, SayHowManyOfThePlacesGotTheirPulse) {
    // The engine's clock starts at 12:00:00.5 and has until 12:00:08. The three places, at :02,
    // :03 and :04, all fall within that span.
    test::RunThenParkClock engineClock(test::simNs(12, 0, 0, 500), test::simNs(12, 0, 8, 0));
    fake.runningEngineClock = &engineClock;
    fake.engineLine.lowErrors = GetParam().lowErrors;
    fake.openablePorts["COM4"] = kPort;
    fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 0, 500)));
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "COM4");
    window.setCheckState(IDC_1PPS, 1);

    startAt(window, "12:00:02", 3);
    // The engine runs on a thread of its own. Its first parked sleep shows that it is past the
    // counted seconds, so the window's tick must not come before it.
    while (engineClock.parkedSleeps() < 1)
        std::this_thread::yield();
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    EXPECT_EQ(statusLine(window), GetParam().statusLine);
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
}

// An error on one pulse also costs the places after it: with {0, ENODEV} the first pulse leaves,
// the second meets the lost port and the third has none, giving 1 sent and 2 not sent. EIO on the
// first call loses all 3.
INSTANTIATE_TEST_SUITE_P(
    Ends, CountedEndWordsTest,
    testing::Values(CountedEndWordsCase{"AllSent", {}, "Stopped: ended after 3 pulses"},
                    CountedEndWordsCase{"PortLostAtTheSecond",
                                        {0, ENODEV},
                                        "Stopped: ended after 3 places, 1 pulse sent (2 not sent: port lost)"},
                    CountedEndWordsCase{"PortLostAtTheFirst",
                                        {EIO},
                                        "Stopped: ended after 3 places, no pulse sent (3 not sent: port lost)"}),
    [](const testing::TestParamInfo<CountedEndWordsCase>& info) { return std::string(info.param.name); });

TEST_F(StartAtTest, ARunWithACountEndsByItselfAndTheWindowIsIdle) {
    test::RunThenParkClock engineClock(test::simNs(12, 0, 0, 500), test::simNs(12, 0, 8, 0));
    fake.runningEngineClock = &engineClock;
    fake.openablePorts["COM4"] = kPort;
    fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 0, 500)));
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "COM4");
    window.setCheckState(IDC_1PPS, 1);

    startAt(window, "12:00:02", 3);
    while (engineClock.parkedSleeps() < 1)  // past the count, the engine waits for nothing
        std::this_thread::yield();
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    EXPECT_EQ(statusLine(window), "Stopped: ended after 3 pulses");
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    EXPECT_TRUE(window.item(IDC_PORT)->isEnabled());
    // The run gives back what it took: the port is closed and no timer is left running, though
    // nobody pressed Stop.
    EXPECT_TRUE(fake.openPorts.empty());
    EXPECT_TRUE(fake.timers.empty());
    // Three pulses, the line left at its rest level.
    const auto pulses = std::count_if(fake.engineTrace.begin(), fake.engineTrace.end(),
                                      [](const std::string& call) { return call.ends_with(" low 7"); });
    EXPECT_EQ(pulses, 3);
    // back() on an empty trace would be undefined, so the test stops here first.
    ASSERT_FALSE(fake.engineTrace.empty());
    EXPECT_TRUE(fake.engineTrace.back().ends_with(" high 7")) << fake.engineTrace.back();
}

}  // namespace
