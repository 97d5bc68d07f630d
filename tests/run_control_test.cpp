// Start and Stop through their states, against the recording platform.
#include <QWidget>
#include <gtest/gtest.h>

#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"

using namespace ostrel;
using namespace ostrel::res;
using ostrel::platform::INVALID_HANDLE_VALUE;

namespace {

constexpr platform::PortHandle kPort = 7;
const std::string kOpenFailed =
    "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing.";
const std::string kConfigureFailed = "Unable to configure the serial port";

struct StartCase {
    const char* name;
    std::string portField;
    bool portOpens;
    bool dtrSucceeds;
    std::vector<std::string> expectedTrace;
    std::vector<std::string> expectedMessages;
    bool expectPortOpen;
    bool expectDtrOptionsKept;  // Pre-trig and 1 PPS keep their state and stay enabled
};

class StartTest : public test::DialogFixture, public testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, ReachesTheRunningStateItsPortAllows) {
    const StartCase& row = GetParam();
    if (row.portOpens)
        fake.openablePorts[row.portField] = kPort;
    fake.dtrSucceeds = row.dtrSucceeds;
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, row.portField);
    window.setCheckState(IDC_PRETRIG, 1);
    window.setCheckState(IDC_1PPS, 1);

    window.OnStartStop();

    std::vector<std::string> expected = row.expectedTrace;
    expected.insert(expected.end(), {"priority time-critical", "timer 100 0ms"});
    EXPECT_EQ(fake.trace, expected);
    EXPECT_EQ(fake.messages, row.expectedMessages);
    EXPECT_EQ(window.m_hPort, row.expectPortOpen ? kPort : INVALID_HANDLE_VALUE);
    EXPECT_EQ(window.m_strPort, row.portField);
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
    EXPECT_FALSE(window.item(IDC_PORT)->isEnabled());
    const int kept = row.expectDtrOptionsKept ? 1 : 0;
    EXPECT_EQ(window.m_bPreTrig, kept);
    EXPECT_EQ(window.m_b1PPS, kept);
    EXPECT_EQ(window.checkState(IDC_PRETRIG), kept);
    EXPECT_EQ(window.checkState(IDC_1PPS), kept);
    EXPECT_EQ(window.item(IDC_PRETRIG)->isEnabled(), row.expectDtrOptionsKept);
    EXPECT_EQ(window.item(IDC_1PPS)->isEnabled(), row.expectDtrOptionsKept);
}

INSTANTIATE_TEST_SUITE_P(
    RunControl, StartTest,
    testing::Values(
        StartCase{"PortOpensAndTakesDtr", "COM4", true, true, {"open COM4", "dtr 7 high"}, {}, true, true},
        StartCase{"TwoDigitName", "COM12", true, true, {"open COM12", "dtr 7 high"}, {}, true, true},
        StartCase{"BlankNameOpensNothing", "", false, true, {}, {}, false, false},
        StartCase{"OpenFails", "COM9", false, true, {"open COM9", "message " + kOpenFailed}, {kOpenFailed}, false,
                  false},
        StartCase{"SpacesAreKeptAsTyped", " COM4 ", false, true, {"open  COM4 ", "message " + kOpenFailed},
                  {kOpenFailed}, false, false},
        StartCase{"OnlySpacesIsNotBlank", "   ", false, true, {"open    ", "message " + kOpenFailed},
                  {kOpenFailed}, false, false},
        StartCase{"OpensButCannotBeConfigured", "pts/3", true, false,
                  {"open pts/3", "dtr 7 high", "message " + kConfigureFailed, "close 7"}, {kConfigureFailed}, false,
                  true}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

class RunControlTest : public test::DialogFixture {};

TEST_F(RunControlTest, StopReturnsToIdleAndLeavesTheOptionsAsTheyWere) {
    fake.openablePorts["COM4"] = kPort;
    CPulseDlg& window = openWindow();
    window.setCheckState(IDC_PRETRIG, 1);
    window.OnStartStop();
    window.setItemText(IDC_TIME, "12:0:7.00");
    fake.trace.clear();

    window.OnStartStop();

    EXPECT_EQ(fake.trace, (std::vector<std::string>{"kill timer 100", "close 7"}));
    EXPECT_EQ(window.m_hPort, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(fake.timers.empty());
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    EXPECT_EQ(window.itemText(IDC_TIME), "");
    for (int id : {IDC_PRETRIG, IDC_1PPS, IDC_PORT})
        EXPECT_TRUE(window.item(id)->isEnabled()) << id;
    EXPECT_EQ(window.checkState(IDC_PRETRIG), 1);
    EXPECT_EQ(window.m_bPreTrig, 1);
    // Only the end of a spin window lowers the priority that Start raised.
    EXPECT_EQ(fake.priority, platform::ThreadPriority::TimeCritical);
}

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

    EXPECT_EQ(fake.trace, (std::vector<std::string>{"kill timer 100"}));
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
}

}  // namespace
