// The main window's status and its two context-menu options: what shows while
// running and idle, and that the options are kept with the settings.
#include <algorithm>
#include <cerrno>

#include <gtest/gtest.h>
#include <QFile>
#include <QWidget>

#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"
#include "ui/WindowGlance.h"

using namespace ostrel;
using namespace ostrel::res;
using Leap = os::KernelClockState::Leap;

namespace {

// Shared access to the grid, read as text from the window's own labels, and two ways to get a
// running window: one opens it, the other starts a window the test has already set up.
class StatusAreaTest : public test::DialogFixture {
protected:
    static std::string gridValue(CPulseDlg& window, std::size_t row) {
        return window.glance().grid().value(row).text().toStdString();
    }
    static std::string gridToolTip(CPulseDlg& window, std::size_t row) {
        return window.glance().grid().value(row).toolTip().toStdString();
    }
    // Row numbers follow the order in which the status grid is built: pulses, clock, then port. A
    // reordered grid would make these tests read the wrong row.
    static constexpr std::size_t kPulsesRow = 0;
    static constexpr std::size_t kClockRow = 1;

    CPulseDlg& runningWindow() { return runningWindowOf(openWindow()); }
    // Takes an open window, so that a test can set its options before the run starts. The port is
    // left blank, so no line is driven, and the clock is scripted before Start so that the run's
    // readings come from the script.
    CPulseDlg& runningWindowOf(CPulseDlg& window) {
        window.setItemText(IDC_PORT, "");
        fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 7, 500)));
        window.OnStartStop();
        return window;
    }
};

TEST_F(StatusAreaTest, ShowsTheLightAndTheGridWhileRunningAndOneStoppedLineWhileIdle) {
    CPulseDlg& window = openWindow();
    EXPECT_EQ(window.itemText(IDC_STATUS), "Stopped");
    EXPECT_EQ(window.glance().light().accessibleName(), "Stopped");
    EXPECT_FALSE(window.item(IDC_GRID)->isVisibleTo(&window));
    // Kept from before Start, to show that the window grows for the grid and shrinks back to
    // exactly this height.
    const int idleHeight = window.height();

    window.setItemText(IDC_PORT, "");
    fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 7, 500)));
    window.OnStartStop();
    // The timer is turned by hand; the grid's texts are looked at after this turn, not straight
    // after Start.
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);
    EXPECT_GT(window.height(), idleHeight);
    EXPECT_TRUE(window.item(IDC_GRID)->isVisibleTo(&window));
    EXPECT_TRUE(window.item(IDC_CHART)->isVisibleTo(&window));
    // The port is blank, so no pulse is sent on a line, and the row has no figure to show even
    // though the run is on.
    EXPECT_EQ(gridValue(window, kPulsesRow), "none yet");
    // Just the beginning is compared, which leaves the error figure itself to the tests of the
    // status text.
    EXPECT_TRUE(gridValue(window, kClockRow).starts_with("synchronized, ±")) << gridValue(window, kClockRow);
    EXPECT_NE(gridToolTip(window, kPulsesRow).find("Lateness:"), std::string::npos);
    EXPECT_NE(window.glance().light().colour(), status::LightColour::Off);
    EXPECT_NE(window.glance().light().accessibleName(), "Stopped");
    EXPECT_FALSE(window.item(IDC_STATUS)->toolTip().isEmpty());

    window.OnStartStop();
    EXPECT_EQ(window.itemText(IDC_STATUS), "Stopped");
    EXPECT_EQ(window.glance().light().colour(), status::LightColour::Off);
    EXPECT_EQ(window.glance().light().accessibleName(), "Stopped");
    EXPECT_EQ(window.height(), idleHeight);
    // Stop has to empty the row as well as hide the grid, so that an old run's figures do not stay
    // in it.
    EXPECT_EQ(gridValue(window, kPulsesRow), "");
}

// A saved schedule is run by the window and named in its Pulses row; the time
// field shows GPS time, 18 s ahead of UTC with the kernel's TAI offset at 37 s.
TEST_F(StatusAreaTest, NamesTheScheduleAndShowsTheScalesTime) {
    fake.settings().writeString("Initial", "Period", "1min");
    fake.settings().writeString("Initial", "TimeScale", "GPS");
    // The settings are written, committed and reloaded before the window is opened, so that it
    // starts out with them.
    ASSERT_TRUE(fake.settings().commit());
    fake.reloadSettings();
    fake.kernelClock.taiOffsetAt = [] { return std::int64_t{37}; };
    CPulseDlg& window = runningWindow();

    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    EXPECT_EQ(gridValue(window, kPulsesRow), "every minute on GPS time; none yet");
    // The clock reads 12:00:07.50 UTC; 18 s more gives 25.50 s. The minute is shown without a
    // leading zero, hence 12:0:25.
    EXPECT_EQ(window.itemText(IDC_TIME), "12:0:25.50 GPS");
    window.OnStartStop();
}

// Both warnings share the Clock row in short form, joined by a semicolon, while the tooltips carry
// the full sentence. The light turns amber and not red, because the run goes on.
TEST_F(StatusAreaTest, WarnsOfAnUnsynchronizedClockAndAnArmedLeapSecond) {
    fake.kernelClock.leapAt = [] { return Leap::InsertArmed; };
    fake.kernelClock.synchronized = false;
    CPulseDlg& window = runningWindow();

    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    EXPECT_EQ(gridValue(window, kClockRow), "not synchronized; leap second at midnight UTC");
    const std::string clockToolTip = gridToolTip(window, kClockRow);
    EXPECT_NE(clockToolTip.find("clock not synchronized: pulses follow an unsynchronized clock"), std::string::npos)
        << clockToolTip;
    EXPECT_EQ(window.glance().light().colour(), status::LightColour::Amber);
    EXPECT_EQ(window.glance().light().accessibleName(), "Warning");
    const std::string lineToolTip = window.item(IDC_STATUS)->toolTip().toStdString();
    EXPECT_NE(lineToolTip.find("clock not synchronized"), std::string::npos) << lineToolTip;
    window.OnStartStop();
}

TEST_F(StatusAreaTest, TheSecondReadingOf235959IsShownAs60DuringALeapSecond) {
    fake.kernelClock.leapAt = [] { return Leap::InProgress; };
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "");
    // The kernel's UTC has no second 60: during an inserted leap second it reads 23:59:59 again.
    // The script repeats that reading, and the leap state alone tells the window to show 60, so
    // 59.25 becomes 60.25.
    fake.scriptClock(std::vector<os::UtcSample>(4, test::FakePlatform::at(23, 59, 59, 250)));
    window.OnStartStop();

    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);  // learns of the leap second
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    EXPECT_EQ(window.itemText(IDC_TIME), "23:59:60.25");
    window.OnStartStop();
}

// A run that drives no port says so, and why; one whose sound cannot play says why too.
// A port named and not driven is a failure to pulse: the light goes red.
struct NoticeCase {
    const char* name;
    std::string portField;
    int dtrError;  // asserting DTR at Start fails with it; 0: it follows
    bool tick;
    std::string soundProblem;  // what the sound device reports; "" while it plays
    std::vector<std::string> expectedNotices;
    bool red;
};

// DialogFixture already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class StatusNoticeTest : public test::DialogFixture, public testing::WithParamInterface<NoticeCase> {};

TEST_P(StatusNoticeTest, SaysWhatTheRunGoesWithout) {
    const NoticeCase& row = GetParam();
    // The one name that opens; any other port name a row gives is refused by the fake.
    fake.openablePorts["ttyUSB0"] = 7;
    fake.dtrError = row.dtrError;
    fake.engineSound.problemText = row.soundProblem;
    CPulseDlg& window = openWindow();
    window.m_strPort = row.portField;
    window.m_bTick = row.tick ? 1 : 0;
    // Moves the members just set into the controls, so it has to come after them and before Start.
    window.updateData(false);
    fake.scriptClock(std::vector<os::UtcSample>(20, test::FakePlatform::at(12, 0, 7, 500)));
    window.OnStartStop();
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    // The status line and the Port row are elided to the window's width; their
    // tooltips have every line whole. A line shown in both counts once.
    constexpr std::size_t kPortRow = 2;
    std::vector<std::string> notices;
    const std::string shown = window.item(IDC_STATUS)->toolTip().toStdString() + "\n" +
                              window.glance().grid().value(kPortRow).toolTip().toStdString();
    // Splits at line breaks and keeps the last line, which has none after it: find then gives
    // npos, and min cuts that to the size. For "ab\ncd" the pieces are 0 to 2 and 3 to 5; start
    // then becomes 6, past the size of 5, and the loop ends.
    for (std::size_t start = 0, end; start <= shown.size(); start = end + 1) {
        end = std::min(shown.find('\n', start), shown.size());
        const std::string line = shown.substr(start, end - start);
        // Lines about the clock and other matters are passed over. Notices stay in the order first
        // met, the status line's before the Port row's, and the rows' expected lists rely on that
        // order.
        if ((line.starts_with("No port") || line.starts_with("Port not") || line.starts_with("no sound")) &&
            std::find(notices.begin(), notices.end(), line) == notices.end())
            notices.push_back(line);
    }
    EXPECT_EQ(notices, row.expectedNotices) << shown;
    // Asks just whether the light is red or not; a row with red false accepts any other colour.
    EXPECT_EQ(window.glance().light().colour() == status::LightColour::Red, row.red);
    window.OnStartStop();
}

const std::string kNoDevice = "device \"default\" could not be opened: No such file or directory (ENOENT)";
const std::string kNoPort = "No port: no DTR pulses, only the tick and the beep.";

// COM names count from 1 and ttyS devices from 0, so COM99 is looked for as /dev/ttyS98. A broken
// sound device is reported just when the tick is chosen, and it does not turn the light red,
// because the pulses still go out.
INSTANTIATE_TEST_SUITE_P(
    StatusAreaTest, StatusNoticeTest,
    testing::Values(
        NoticeCase{"PortOpenAndSoundPlaying", "ttyUSB0", 0, true, "", {}, false},
        NoticeCase{"BlankPort", "", 0, true, "", {kNoPort}, false},
        NoticeCase{"MissingPort",
                   "COM99",
                   0,
                   true,
                   "",
                   {"Port not opened: /dev/ttyS98: no such file or directory (ENOENT); tick and beep only"},
                   true},
        NoticeCase{"PortWithoutDtr",
                   "ttyUSB0",
                   ENOTTY,
                   true,
                   "",
                   {"Port not configured: /dev/ttyUSB0: inappropriate ioctl for device (ENOTTY); tick and beep only"},
                   true},
        NoticeCase{"NoSoundDevice", "ttyUSB0", 0, true, kNoDevice, {"no sound: " + kNoDevice}, false},
        NoticeCase{"NoSoundDeviceButNothingToPlay", "ttyUSB0", 0, false, kNoDevice, {}, false},
        NoticeCase{"NeitherPortNorSound", "", 0, true, kNoDevice, {"no sound: " + kNoDevice, kNoPort}, false}),
    [](const auto& info) { return info.param.name; });

// The log's own line already says that it stopped; the window shows it as it is.
TEST_F(StatusAreaTest, AStoppedPulseLogIsShownInOneLineSaidOnce) {
    const std::string failure = "pulse log stopped: No space left on device (ENOSPC) (/state/pulses-2026-12-15.csv)";
    fake.pulseLogFailure = failure;
    CPulseDlg& window = openWindow();
    // Chosen before the run starts; runningWindowOf then returns this same window, not a second
    // one.
    window.m_bLogPulses = 1;
    CPulseDlg& running = runningWindowOf(window);

    running.OnTimer(CPulseDlg::ID_SECOND_TIMER);

    // The status line is elided to the window's width; its tooltip has every line whole.
    const std::string status = window.item(IDC_STATUS)->toolTip().toStdString();
    // The line break in front shows that the failure starts a line of its own. First and last find
    // at the same place mean that the words occur once.
    EXPECT_NE(status.find("\n" + failure), std::string::npos) << status;
    EXPECT_EQ(status.find("pulse log stopped:"), status.rfind("pulse log stopped:")) << status;
    window.OnStartStop();
}

// Each command flips its option. Both end up opposite to their defaults, so the values found later
// cannot be defaults that were never saved.
TEST_F(StatusAreaTest, TheTwoMenuOptionsAreKeptWithTheSettings) {
    CPulseDlg& window = openWindow();
    EXPECT_FALSE(window.isSystemMenuItemChecked(CPulseDlg::IDM_LOGPULSES));
    EXPECT_TRUE(window.isSystemMenuItemChecked(CPulseDlg::IDM_COMPENSATE));

    window.sendSystemCommand(CPulseDlg::IDM_LOGPULSES);
    window.sendSystemCommand(CPulseDlg::IDM_COMPENSATE);
    EXPECT_TRUE(window.isSystemMenuItemChecked(CPulseDlg::IDM_LOGPULSES));
    EXPECT_FALSE(window.isSystemMenuItemChecked(CPulseDlg::IDM_COMPENSATE));
    window.close();
    // Lets the close be handled fully before the settings are read back.
    drainEvents();

    const auto saved = reopenSettings();
    // The fallback of -1 tells a key that was never written from a saved 0.
    EXPECT_EQ(saved->readInt("Initial", "LogPulses", -1), 1);
    EXPECT_EQ(saved->readInt("Initial", "Compensate", -1), 0);
    // The first window has to be gone before the second opens, so that the options shown come from
    // the settings and not from a living window.
    dialog.reset();
    CPulseDlg& again = openWindow();
    EXPECT_TRUE(again.isSystemMenuItemChecked(CPulseDlg::IDM_LOGPULSES));
    EXPECT_FALSE(again.isSystemMenuItemChecked(CPulseDlg::IDM_COMPENSATE));
}

}  // namespace
