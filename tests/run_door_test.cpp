// The run's one door: the same settings refused alike by the window and the
// headless run, in one sentence, and a saved combination that cannot run kept
// as the user left it.
#include <cerrno>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "headless/HeadlessOptions.h"
#include "res/DialogTemplates.h"
#include "run/RunDoor.h"
#include "support/DialogFixture.h"

namespace ostrel::run {
namespace {

using namespace ostrel::res;

std::string fileText(const std::string& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

struct DoorCase {
    const char* name;
    std::string keys;                    // lines of [Initial], after Port=COM4
    std::optional<std::string> refusal;  // the start of the sentence; none: the run starts
};

// A window on a settings file that holds Port=COM4 and `keys`, COM4 able to open.
class DoorTest : public test::DialogFixture {
protected:
    void save(const std::string& keys) {
        fake.openablePorts["COM4"] = 7;
        fake.settings().writeString("Initial", "Port", "COM4");
        std::istringstream lines(keys);
        for (std::string line; std::getline(lines, line);)
            fake.settings().writeString("Initial", line.substr(0, line.find('=')), line.substr(line.find('=') + 1));
        ASSERT_TRUE(fake.settings().commit());
        fake.reloadSettings();
    }
};

class DoorForBothFaces : public DoorTest, public testing::WithParamInterface<DoorCase> {
protected:
    void SetUp() override { save(GetParam().keys); }
};

TEST_P(DoorForBothFaces, RefuseWhatCannotRunWithTheSameSentence) {
    const DoorCase& row = GetParam();
    const std::optional<std::string> headless =
        admitRun(headless::resolveHeadlessSetup({}, reopenSettings().get()).chosen).refusal;

    CPulseDlg& window = openWindow();
    drainEvents();
    fake.messages.clear();
    window.OnStartStop();

    if (!row.refusal) {
        EXPECT_FALSE(headless) << *headless;
        EXPECT_TRUE(fake.messages.empty());
        EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
        return;
    }
    ASSERT_TRUE(headless);
    EXPECT_EQ(headless->rfind(*row.refusal, 0), 0u) << *headless;
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].rfind(*headless, 0), 0u) << fake.messages[0];
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    for (const std::string& call : fake.trace)
        EXPECT_EQ(call.rfind("message ", 0), 0u) << "the port was touched before the door said no: " << call;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorForBothFaces,
    testing::Values(
        DoorCase{"InstantPulseWithPreTrig", "PreTick=1\n", std::nullopt},
        DoorCase{"WidthAtThePreTrigLimit", "PreTick=1\nPulseWidth=40\n", std::nullopt},
        DoorCase{"WidthPastThePreTrigLimit", "PreTick=1\nPulseWidth=41\n", "With Pre-trig on"},
        DoorCase{"LongWidthWithoutPreTrig", "PulseWidth=900\n", std::nullopt},
        DoorCase{"TenASecondWithPreTrig", "Period=100ms\nPreTick=1\nPulseWidth=40\n", std::nullopt},
        DoorCase{"PeriodTooShortForPreTrig", "Period=50ms\nPreTick=1\n", "Pre-trig needs a period"},
        DoorCase{"WidthPastHalfThePeriod", "Period=100ms\nPulseWidth=51\n",
                 "With a period of 100ms, the pulse width can be at most 50 ms"},
        DoorCase{"OffsetOfHalfThePeriod", "Period=20ms\nOffset=-10ms\n",
                 "With a period of 20ms, the offset must be less than half"},
        DoorCase{"MessageWithoutAPort", "Port=\n1PPS=1\nTimeMessage=zda\n",
                 "A time message is written on a port's data line"},
        DoorCase{"MessageWithout1Pps", "TimeMessage=rmc\n", "A time message follows each second's pulse"},
        DoorCase{"MessageBeforeThePulseEnds", "1PPS=1\nTimeMessage=zda\nPulseWidth=200\nMessageDelay=100\n",
                 "The time message's delay of 100 ms ends before the pulse's width"},
        DoorCase{"MessageIntoTheNextPulsesGuard", "1PPS=1\nTimeMessage=zda+rmc\nBaud=4800\nMessageDelay=900\n",
                 "The time message's 78 bytes take"},
        DoorCase{"MessageIntoThePreTriggersGuard", "1PPS=1\nPreTick=1\nTimeMessage=zda+rmc\nMessageDelay=870\n",
                 "The time message's"},
        DoorCase{"MessageTooLongForTheShortPeriod", "1PPS=1\nPeriod=100ms\nTimeMessage=zda+rmc\n",
                 "The time message's"},
        DoorCase{"DtrLoopedToDsr", "Loopback=DSR\n", std::nullopt},
        DoorCase{"DtrCannotDriveCts", "Loopback=CTS\n", "A loopback on CTS cannot echo a pulse on DTR"},
        DoorCase{"RtsLoopedToRi", "PulseLine=RTS\nLoopback=RI\n", std::nullopt},
        DoorCase{"RtsCannotDriveDcd", "PulseLine=RTS\nLoopback=DCD\n", "A loopback on DCD cannot echo a pulse on RTS"},
        DoorCase{"LoopbackWithoutAPort", "Port=\nLoopback=DCD\n", "A loopback on DCD needs a port"},
        DoorCase{"BothLinesDriveAnyInput", "PulseLine=DTR+RTS\nLoopback=CTS\n", std::nullopt}),
    [](const auto& info) { return info.param.name; });

class SavedCombination : public DoorTest {};

// A width chosen and Pre-trig ticked later: the file holds both. Opening and
// closing the window, and a refused Start between, keep both as they were.
TEST_F(SavedCombination, AWidthTooLongForPreTrigIsKeptAndRefusedAtStart) {
    save("PreTick=1\nPulseWidth=100\nPulseLine=RTS\n");

    CPulseDlg& window = openWindow();
    drainEvents();
    EXPECT_TRUE(fake.messages.empty()) << "a value it can read was called unusable: " << fake.messages[0];
    window.OnStartStop();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("at most 40 ms"), std::string::npos) << fake.messages[0];
    window.close();
    drainEvents();

    const auto saved = reopenSettings();
    EXPECT_EQ(saved->readString("Initial", "PulseWidth", "?"), "100") << fileText(fake.settingsFilePath());
    EXPECT_EQ(saved->readInt("Initial", "PreTick", -1), 1);
    EXPECT_EQ(saved->readString("Initial", "PulseLine", "?"), "RTS");
}

// A schedule the door refuses stays in the file as the user left it, and so
// does one the window cannot change yet.
TEST_F(SavedCombination, APeriodTooShortForPreTrigIsKeptAndRefusedAtStart) {
    save("PreTick=1\nPeriod=50ms\nOffset=-1.5ms\nTimeScale=GPS\n");

    CPulseDlg& window = openWindow();
    drainEvents();
    EXPECT_TRUE(fake.messages.empty()) << fake.messages[0];
    window.OnStartStop();
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("Pre-trig needs a period of at least 100ms"), std::string::npos);
    window.close();
    drainEvents();

    const auto saved = reopenSettings();
    EXPECT_EQ(saved->readString("Initial", "Period", "?"), "50ms") << fileText(fake.settingsFilePath());
    EXPECT_EQ(saved->readString("Initial", "Offset", "?"), "-1.5ms");
    EXPECT_EQ(saved->readString("Initial", "TimeScale", "?"), "GPS");
}

// The run asks the kernel: without its TAI offset, GPS time cannot be counted.
TEST_F(SavedCombination, GpsWithoutTheKernelsTaiOffsetIsRefusedAtStart) {
    save("TimeScale=GPS\n");
    fake.kernelClock.taiOffsetAt = [] { return std::int64_t{0}; };

    CPulseDlg& window = openWindow();
    drainEvents();
    window.OnStartStop();

    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].rfind("GPS time needs the kernel's TAI offset", 0), 0u) << fake.messages[0];
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");

    fake.kernelClock.taiOffsetAt = [] { return std::int64_t{37}; };
    fake.messages.clear();
    window.OnStartStop();
    EXPECT_TRUE(fake.messages.empty()) << fake.messages[0];
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
    window.OnStartStop();
}

// The port's refusal of the message's speed comes after it is opened: the
// window says it, closes the port and stays stopped; at a speed the port takes
// the same saved settings start.
TEST_F(SavedCombination, APortThatRefusesTheMessagesSpeedIsClosedAndTheWindowStaysStopped) {
    save("1PPS=1\nTimeMessage=zda+rmc\nBaud=115200\n");
    fake.messageWriter.speeds.push_back({EINVAL, 0});
    CPulseDlg& window = openWindow();
    drainEvents();
    fake.messages.clear();
    window.OnStartStop();

    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].rfind("The port /dev/ttyS3 refused 115200 Bd (Invalid argument)", 0), 0u)
        << fake.messages[0];
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    EXPECT_TRUE(fake.openPorts.empty()) << "the port was left open";

    fake.messages.clear();
    window.OnStartStop();
    EXPECT_TRUE(fake.messages.empty()) << fake.messages[0];
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
    window.OnStartStop();
    EXPECT_EQ(fake.messageWriter.openShares(), 0);
}

// A value that cannot be read at all stays in the file while the default stands
// in for it; the message names the value used, not the whole shape's default.
TEST_F(SavedCombination, AnUnreadableValueIsKeptAndTheMessageNamesWhatIsUsed) {
    save("PulseWidth=fast\nPulseLine=RTS\n");

    openWindow().close();
    drainEvents();

    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("PulseWidth=fast cannot be used (a whole number of ms from 0 to 900): 0 is used"),
              std::string::npos)
        << fake.messages[0];
    EXPECT_EQ(reopenSettings()->readString("Initial", "PulseWidth", "?"), "fast");
    EXPECT_EQ(reopenSettings()->readString("Initial", "PulseLine", "?"), "RTS");
}

// While running, the click that would make a combination the door refuses is
// taken back at once and said; the engine keeps its options.
TEST_F(SavedCombination, TickingPreTrigWhileRunningWithALongWidthIsTakenBack) {
    save("PulseWidth=100\n");
    CPulseDlg& window = openWindow();
    window.OnStartStop();
    ASSERT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");

    window.setCheckState(IDC_PRETRIG, 1);
    window.OnOptionClicked();

    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("With Pre-trig on"), std::string::npos) << fake.messages[0];
    EXPECT_EQ(window.checkState(IDC_PRETRIG), 0);
    EXPECT_EQ(window.m_bPreTrig, 0);
    window.OnStartStop();
}

}  // namespace
}  // namespace ostrel::run
