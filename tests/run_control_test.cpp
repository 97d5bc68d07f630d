// Start and Stop through their states, against the recording platform.
#include <cerrno>
#include <thread>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"

using namespace ostrel;
using namespace ostrel::res;
using ostrel::os::INVALID_HANDLE_VALUE;

namespace {

// Appears as the digit 7 in the expected trace strings, such as "dtr 7 high" and "close 7", so
// changing it means changing those strings too.
constexpr os::PortHandle kPort = 7;
const std::string kOpenFailed =
    "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing.\n";
const std::string kConfigureFailed = "Unable to configure the serial port\n";
// Every failed Start's message ends with where to find out more.
const std::string kCheckPointer = "\n\nCheck setup… in this window's menu (right-click) says why and what fixes it.";
// Has no device name and no newline of its own: the rows put it between "/dev/ttyS0: " and
// kCheckPointer to build the full second line.
const std::string kNotAllowed = "not allowed for this user.";

// One row of the Start table: what the port does when opened and driven, and the state the window
// must show afterwards.
struct StartCase {
    // Becomes the suffix of the generated test name, so it must be unique in the table and hold
    // only characters GoogleTest accepts in a name.
    const char* name;
    // The port is opened under this raw text, while messages name the device: COM9 is traced as
    // "open COM9" but reported as /dev/ttyS8, and ttyUSB0 as /dev/ttyUSB0.
    std::string portField;
    int openError;  // 0: the port opens
    int dtrError;   // 0: DTR follows
    // Leaves out the timer entry, which the test appends itself because Start ends with it in each
    // row.
    std::vector<std::string> expectedTrace;
    // The same text also stands in expectedTrace behind "message ", which fixes when it is shown
    // relative to the port calls; a changed wording has to be changed in both.
    std::vector<std::string> expectedMessages;
    // False also for a port that opens but then refuses DTR: the trace ends with "close 7" and the
    // handle must be back to invalid.
    bool expectPortOpen;
    // Separate from expectPortOpen because the two differ when configuring fails: with ENOTTY the
    // port is closed again, yet both options stay ticked and enabled. When opening fails, they are
    // cleared and disabled.
    bool expectDtrOptionsKept;  // Pre-trig and 1 PPS keep their state and stay enabled
};

class StartTest : public test::DialogFixture, public testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, ReachesTheRunningStateItsPortAllows) {
    const StartCase& row = GetParam();
    // The outcome is keyed by the exact text of the port field, spaces included, so " COM4 " is
    // registered as a different port from "COM4".
    if (row.openError == 0)
        fake.openablePorts[row.portField] = kPort;
    else
        fake.refusedPorts[row.portField] = row.openError;
    fake.dtrError = row.dtrError;
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, row.portField);
    // Both boxes are ticked in each row, so a 0 afterwards can only come from Start clearing them.
    window.setCheckState(IDC_PRETRIG, 1);
    window.setCheckState(IDC_1PPS, 1);

    window.OnStartStop();

    // The whole trace is compared, so order counts as well as content: the timer must be set last,
    // even after the message and "close 7" of a failed configuration.
    std::vector<std::string> expected = row.expectedTrace;
    expected.push_back("timer 100 100ms");
    EXPECT_EQ(fake.trace, expected);
    EXPECT_EQ(fake.messages, row.expectedMessages);
    EXPECT_EQ(window.m_hPort, row.expectPortOpen ? kPort : INVALID_HANDLE_VALUE);
    EXPECT_EQ(window.m_strPort, row.portField);
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
    EXPECT_FALSE(window.item(IDC_PORT)->isEnabled());
    // One number serves both the window's int members and the check states, so a box and the
    // member behind it cannot drift apart unnoticed.
    const int kept = row.expectDtrOptionsKept ? 1 : 0;
    EXPECT_EQ(window.m_bPreTrig, kept);
    EXPECT_EQ(window.m_b1PPS, kept);
    EXPECT_EQ(window.checkState(IDC_PRETRIG), kept);
    EXPECT_EQ(window.checkState(IDC_1PPS), kept);
    EXPECT_EQ(window.item(IDC_PRETRIG)->isEnabled(), row.expectDtrOptionsKept);
    EXPECT_EQ(window.item(IDC_1PPS)->isEnabled(), row.expectDtrOptionsKept);
}

// The first line of each message is the one the program has always shown; the second
// names the device and the reason.
INSTANTIATE_TEST_SUITE_P(
    RunControl, StartTest,
    testing::Values(
        StartCase{"PortOpensAndTakesDtr", "COM4", 0, 0, {"open COM4", "dtr 7 high"}, {}, true, true},
        StartCase{"TwoDigitName", "COM12", 0, 0, {"open COM12", "dtr 7 high"}, {}, true, true},
        StartCase{"BlankNameOpensNothing", "", 0, 0, {}, {}, false, false},
        StartCase{"OpenFails",
                  "COM9",
                  ENOENT,
                  0,
                  {"open COM9", "message " + kOpenFailed + "/dev/ttyS8: no such device." + kCheckPointer},
                  {kOpenFailed + "/dev/ttyS8: no such device." + kCheckPointer},
                  false,
                  false},
        StartCase{
            "PortInUse",
            "ttyUSB0",
            EBUSY,
            0,
            {"open ttyUSB0", "message " + kOpenFailed + "/dev/ttyUSB0: in use by another program." + kCheckPointer},
            {kOpenFailed + "/dev/ttyUSB0: in use by another program." + kCheckPointer},
            false,
            false},
        StartCase{"NotAllowed",
                  "COM1",
                  EACCES,
                  0,
                  {"open COM1", "message " + kOpenFailed + "/dev/ttyS0: " + kNotAllowed + kCheckPointer},
                  {kOpenFailed + "/dev/ttyS0: " + kNotAllowed + kCheckPointer},
                  false,
                  false},
        StartCase{"SpacesAreKeptAsTyped",
                  " COM4 ",
                  ENOENT,
                  0,
                  {"open  COM4 ", "message " + kOpenFailed + "/dev/ COM4 : no such device." + kCheckPointer},
                  {kOpenFailed + "/dev/ COM4 : no such device." + kCheckPointer},
                  false,
                  false},
        StartCase{"OnlySpacesIsNotBlank",
                  "   ",
                  ENOENT,
                  0,
                  {"open    ", "message " + kOpenFailed + "/dev/   : no such device." + kCheckPointer},
                  {kOpenFailed + "/dev/   : no such device." + kCheckPointer},
                  false,
                  false},
        StartCase{"OpensButCannotBeConfigured",
                  "pts/3",
                  0,
                  ENOTTY,
                  {"open pts/3", "dtr 7 high",
                   "message " + kConfigureFailed + "/dev/pts/3: not a serial port." + kCheckPointer, "close 7"},
                  {kConfigureFailed + "/dev/pts/3: not a serial port." + kCheckPointer},
                  false,
                  true}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

class RunControlTest : public test::DialogFixture {};

TEST_F(RunControlTest, StopReturnsToIdleAndLeavesTheOptionsAsTheyWere) {
    fake.openablePorts["COM4"] = kPort;
    CPulseDlg& window = openWindow();
    window.setCheckState(IDC_PRETRIG, 1);
    window.OnStartStop();
    // Placed here so that the empty field checked below shows that Stop wiped it, rather than that
    // it was never filled.
    window.setItemText(IDC_TIME, "12:0:7.00");
    // Drops what Start recorded, leaving only Stop's calls to compare.
    fake.trace.clear();

    window.OnStartStop();

    // The timer has to be stopped before the port is closed; the comparison fails if the two are
    // swapped.
    EXPECT_EQ(fake.trace, (std::vector<std::string>{"kill timer 100", "close 7"}));
    EXPECT_EQ(window.m_hPort, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    EXPECT_EQ(window.itemText(IDC_TIME), "");
    for (int id : {IDC_PRETRIG, IDC_1PPS, IDC_PORT})
        EXPECT_TRUE(window.item(id)->isEnabled()) << id;
    EXPECT_EQ(window.checkState(IDC_PRETRIG), 1);
    EXPECT_EQ(window.m_bPreTrig, 1);
}

// The engine's thread starts at Start, takes each option change, and is gone after Stop.
TEST_F(RunControlTest, TheEngineRunsFromStartToStopAndHearsOptionChanges) {
    fake.openablePorts["COM4"] = kPort;
    CPulseDlg& window = openWindow();
    window.OnStartStop();
    // Waits until the engine thread is in its first sleep. Only then does a second sleep, awaited
    // below, show that the option change woke it.
    while (fake.engineClock.sleepsBegun() < 1)
        std::this_thread::yield();

    window.setCheckState(IDC_TICK, 0);
    window.OnOptionClicked();
    while (fake.engineClock.sleepsBegun() < 2)  // woken to plan again with the new options
        std::this_thread::yield();

    // The checks after this read the state at once, without waiting, so Stop must have closed the
    // port by the time it returns.
    window.OnStartStop();
    EXPECT_EQ(window.m_hPort, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fake.openPorts.empty());
    EXPECT_TRUE(fake.engineTrace.empty());  // the parked clock never reached a target
}

// The first press starts and clears the DTR options, the second stops. Stop enables the boxes
// again but does not restore the lost tick, unlike a run on an opened port, where the tick was
// never removed.
TEST_F(RunControlTest, StopAfterABlankNameReenablesTheDtrOptionsButLeavesThemClear) {
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "");
    window.setCheckState(IDC_1PPS, 1);
    window.OnStartStop();
    window.OnStartStop();

    EXPECT_TRUE(window.item(IDC_1PPS)->isEnabled());
    EXPECT_TRUE(window.item(IDC_PRETRIG)->isEnabled());
    EXPECT_EQ(window.checkState(IDC_1PPS), 0);
    EXPECT_EQ(window.m_b1PPS, 0);
}

TEST_F(RunControlTest, AnyCaptionOtherThanStartMeansRunning) {
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_STARTSTOP, "start");  // the comparison is case-sensitive

    window.OnStartStop();

    // Nothing was started, yet the press takes the Stop path: it kills timer 100 regardless, while
    // no "close" is traced because no port is open.
    EXPECT_EQ(fake.trace, (std::vector<std::string>{"kill timer 100"}));
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
}

// The menu entry as the user sees it.
QAction* pulseShapeEntry(CPulseDlg& window) {
    // The text must match exactly, including the "&" that marks the shortcut letter and the
    // single-character ellipsis.
    for (QAction* action : window.systemMenu()->actions())
        if (action->text() == QStringLiteral("Pulse schedule and s&hape…"))
            return action;
    // Records the failure and carries on, since the ASSERT macros cannot be used in a function
    // that returns a value. The null result then tells the caller to stop.
    ADD_FAILURE() << "no Pulse shape entry in the menu";
    return nullptr;
}

// A new rest level would itself move the line, so the shape is chosen only while stopped.
TEST_F(RunControlTest, ThePulseShapeEntryIsGreyedOutWhileRunning) {
    fake.openablePorts["COM4"] = kPort;
    CPulseDlg& window = openWindow();
    // Checked first because pulseShapeEntry uses the menu pointer without testing it.
    ASSERT_NE(window.systemMenu(), nullptr);
    // The same QAction is watched through Start and Stop, so the test also relies on the window
    // switching this entry rather than building a new one.
    QAction* entry = pulseShapeEntry(window);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());

    window.OnStartStop();
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_FALSE(window.isSystemMenuItemEnabled(CPulseDlg::IDM_PULSESHAPE));
    // The command itself opens nothing while running, however it arrives; a
    // dialog that opened anyway is closed so that the test ends.
    bool opened = false;
    // Queued before the command is sent, because a modal dialog would hold up sendSystemCommand
    // until it is closed. The zero timer then fires inside the dialog's own event loop and closes
    // it.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened = true;
            modal->close();
        }
    });
    window.sendSystemCommand(CPulseDlg::IDM_PULSESHAPE);
    // With no dialog to run a loop, the queued callback gets its turn here, before the flag is
    // checked and while the local it refers to still exists.
    drainEvents();
    EXPECT_FALSE(opened);

    window.OnStartStop();
    EXPECT_TRUE(entry->isEnabled());
}

// A shape that the Pre-trig limit rules out is refused at Start with a message,
// and nothing is opened.
TEST_F(RunControlTest, StartRefusesAShapeTooLongForThePreTrigger) {
    fake.openablePorts["COM4"] = kPort;
    CPulseDlg& window = openWindow();
    // Set directly on the window, without the shape dialog. 100 ms is over the 40 ms limit that
    // holds with Pre-trig ticked, so the box on the next line is what makes Start refuse.
    window.m_shape.width = std::chrono::milliseconds{100};
    window.setCheckState(IDC_PRETRIG, 1);

    window.OnStartStop();

    // Must be an ASSERT, since the next line reads messages[0].
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("at most 40 ms"), std::string::npos) << fake.messages[0];
    EXPECT_TRUE(fake.openPorts.empty());
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    // A refused Start has to leave the window fully stopped, with the shape still open to change;
    // otherwise the user could not shorten the width and try again.
    EXPECT_TRUE(pulseShapeEntry(window)->isEnabled());
}

}  // namespace
