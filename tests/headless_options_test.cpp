// The headless run's options: the command line first, the window's saved settings
// for what it leaves out, and --no-settings for neither.
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "app/CommandLine.h"
#include "headless/HeadlessOptions.h"
#include "settings/SettingsStore.h"
#include "support/DiskFiles.h"

namespace ostrel::app {
using namespace ostrel::headless;
namespace {

// Every key the window saves, each option on, Compensate off: any value that leaks
// through where it should not shows.
const std::string kAllOn = "[Initial]\nPort=COM4\n1PPS=1\nTick=1\nClick=1\nPreTick=1\nLogPulses=1\nCompensate=0\n";

// The flags are not in the order of the settings they fill: the pre-trigger comes third here but
// after the beep in `chosen`. In a row, setupOf("", false, false, true, ...) therefore means the
// tick is on. Whatever is not named here keeps its default and is part of the comparison too.
HeadlessSetup setupOf(std::string port, bool pps, bool preTrigger, bool tick, bool beep, bool log, bool compensate) {
    HeadlessSetup setup;
    // Filled by position: port, pps, tick, beep, pre-trigger, log, compensate. Swapping two of the
    // bools would still compile and would quietly change what the rows expect.
    setup.chosen = {std::move(port), pps, tick, beep, preTrigger, log, compensate};
    return setup;
}

struct OptionCase {
    const char* name;
    QStringList arguments;                    // after the program's name
    std::optional<std::string> settingsFile;  // nullopt: there is none
    HeadlessSetup expected;
};

// Each row becomes a test of its own, named after the row.
class HeadlessOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(HeadlessOptionsTest, TakesEachOptionFromWhereItShould) {
    const OptionCase& row = GetParam();
    // A folder for this row alone, removed when the test ends, so that no row finds another's
    // settings file.
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    if (row.settingsFile)
        std::ofstream(path) << *row.settingsFile;

    // The first argument stands where the program's name does, so the row's own arguments begin
    // after it.
    const CommandLine commandLine =
        parseCommandLine(QStringList{QStringLiteral("/usr/bin/ostrelo")} + row.arguments, QStringLiteral("1"));
    // The options are worth resolving only if the line was taken as a headless run; otherwise the
    // parser's text is shown as the reason.
    ASSERT_EQ(commandLine.action, CommandLine::Action::RunHeadless) << commandLine.text;
    // The store is opened and passed on in every row, also where there is no file and where
    // --no-settings is given. Leaving the file's values out is thus the work of
    // resolveHeadlessSetup, not of this test.
    const settings::SettingsStore settings(path, test::diskFiles());
    EXPECT_EQ(resolveHeadlessSetup(commandLine.headless, &settings), row.expected);
}

// Compensate works the other way round from the other switches: it is on unless the file says 0,
// so only rows over kAllOn expect false. An empty port, saved or given, takes away just the pulse
// and the pre-trigger: "--port=" over kAllOn replaces COM4, and tick, beep and log stay on.
INSTANTIATE_TEST_SUITE_P(
    Options, HeadlessOptionsTest,
    testing::Values(
        OptionCase{"AllFromTheSettings", {"--headless"}, kAllOn, setupOf("COM4", true, true, true, true, true, false)},
        OptionCase{"GivenOnesOverTheSettings",
                   {"--headless", "--port", "ttyUSB0", "--no-pps", "--no-tick", "--no-log"},
                   kAllOn,
                   setupOf("ttyUSB0", false, true, false, true, false, false)},
        OptionCase{"GivenOnesOverSettingsThatHaveThemOff",
                   {"--headless", "--pps", "--beep"},
                   "[Initial]\nPort=ttyACM0\n1PPS=0\nClick=0\nTick=0\n",
                   setupOf("ttyACM0", true, false, false, true, false, true)},
        OptionCase{"NoSettingsIgnoresTheFile",
                   {"--headless", "--no-settings", "--port", "/dev/serial/by-id/usb-x", "--pretrig"},
                   kAllOn,
                   setupOf("/dev/serial/by-id/usb-x", false, true, false, false, false, true)},
        OptionCase{"NoSettingsAndNoOptionsRunsNothing",
                   {"--headless", "--no-settings"},
                   kAllOn,
                   setupOf("", false, false, false, false, false, true)},
        OptionCase{"NoFileIsLikeNoSettings",
                   {"--headless"},
                   std::nullopt,
                   setupOf("", false, false, false, false, false, true)},
        OptionCase{"KeysMissingFromTheFileAreOff",
                   {"--headless"},
                   "[Initial]\nPort=ttyS1\nTick=1\n",
                   setupOf("ttyS1", false, false, true, false, false, true)},
        OptionCase{"NoPortTurnsTheDtrOptionsOff",
                   {"--headless"},
                   "[Initial]\nPort=\n1PPS=1\nPreTick=1\nTick=1\n",
                   setupOf("", false, false, true, false, false, true)},
        OptionCase{"AnEmptyPortGivenMeansNone",
                   {"--headless", "--port=", "--tick"},
                   kAllOn,
                   setupOf("", false, false, true, true, true, false)},
        OptionCase{"TheLastPortGivenCounts",
                   {"--headless", "--no-settings", "--port", "ttyUSB0", "--port", "ttyUSB1"},
                   std::nullopt,
                   setupOf("ttyUSB1", false, false, false, false, false, true)}),
    [](const auto& info) { return info.param.name; });

// What the command line asks for the DTR while no port is named: a refusal, where a
// port-less setting from the file is quietly dropped as the window does.
TEST(HeadlessOptions, NamesTheDtrOptionGivenWithoutAPort) {
    // Resolves without a settings store, so a port can come only from the arguments.
    const auto asked = [](QStringList arguments) {
        const CommandLine commandLine = parseCommandLine(
            QStringList{QStringLiteral("ostrelo"), QStringLiteral("--headless")} + arguments, QStringLiteral("1"));
        const HeadlessSetup setup = resolveHeadlessSetup(commandLine.headless, nullptr);
        // Needs both: the command line tells what was asked for, the setup whether a port came out
        // of it.
        return dtrOptionWithoutPort(commandLine.headless, setup);
    };
    EXPECT_EQ(asked({"--pps"}), "--pps");
    // A "--no-" form asks nothing of the line, so --no-pps is passed over and --pretrig is the one
    // named; --tick needs no port.
    EXPECT_EQ(asked({"--no-pps", "--pretrig", "--tick"}), "--pretrig");
    EXPECT_EQ(asked({"--port", "ttyUSB0", "--pps", "--pretrig"}), "");
    EXPECT_EQ(asked({"--tick"}), "");
}

}  // namespace
}  // namespace ostrel::app

namespace ostrel::app {
using namespace ostrel::headless;
namespace {

// The arguments leave out --headless, which headlessSetup adds. The settings file is written in
// every row, if only as an empty one, and `unreadable` lists its rejected entries as "key=value"
// in the order the file has them.
struct ShapeOptionCase {
    const char* name;
    QStringList arguments;
    std::string settingsFile;
    pulse::PulseShape expected;
    std::vector<std::string> unreadable;
};

class HeadlessShapeTest : public testing::TestWithParam<ShapeOptionCase> {};

// The setup a headless run resolves from `arguments` over a settings file holding
// `settingsFile`; none when the command line is not a headless run's.
std::optional<HeadlessSetup> headlessSetup(const QStringList& arguments, const std::string& settingsFile) {
    // Folder and store both end with this call; the caller gets the setup as a value of its own.
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("ostrelo.conf")).toStdString();
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the store below reads it.
    std::ofstream(path) << settingsFile;
    const CommandLine commandLine = parseCommandLine(
        QStringList{QStringLiteral("/usr/bin/ostrelo"), QStringLiteral("--headless")} + arguments, QStringLiteral("1"));
    // The ASSERT macros return without a value and cannot be used in a function that returns one.
    // The failure is recorded here instead, and the empty result stops the caller at its own
    // ASSERT_TRUE.
    if (commandLine.action != CommandLine::Action::RunHeadless) {
        ADD_FAILURE() << commandLine.text;
        return std::nullopt;
    }
    const settings::SettingsStore settings(path, test::diskFiles());
    return resolveHeadlessSetup(commandLine.headless, &settings);
}

TEST_P(HeadlessShapeTest, TakesTheShapeFromTheCommandLineOverTheSettings) {
    const ShapeOptionCase& row = GetParam();
    const std::optional<HeadlessSetup> setup = headlessSetup(row.arguments, row.settingsFile);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->chosen.shape, row.expected);
    // This list tells about the file, not about the value in use: with --line rts over
    // PulseLine=CTS the run takes RTS, and the saved CTS is still reported.
    EXPECT_EQ(setup->unreadableShape, row.unreadable);
}

using namespace std::chrono_literals;
using os::ModemLines;
using pulse::PulseRest;

// An empty `expected` is the default shape. The saved width is a bare number of milliseconds, so
// PulseWidth=100 gives 100ms, and an option replaces only its own part: --line rts leaves the
// saved rest in force.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HeadlessShapeTest,
    testing::Values(ShapeOptionCase{"NoKeysNoOptionsIsTheInstantDtrPulse", {}, "[Initial]\nPort=COM4\n", {}, {}},
                    ShapeOptionCase{"FromTheSettings",
                                    {},
                                    "[Initial]\nPulseWidth=100\nPulseLine=RTS\nPulseRest=deasserted\n",
                                    {100ms, ModemLines::Rts, PulseRest::Deasserted},
                                    {}},
                    ShapeOptionCase{"OptionsOverTheSettings",
                                    {"--width", "20", "--line", "both", "--rest", "asserted"},
                                    "[Initial]\nPulseWidth=100\nPulseLine=RTS\nPulseRest=deasserted\n",
                                    {20ms, ModemLines::DtrAndRts, PulseRest::Asserted},
                                    {}},
                    ShapeOptionCase{"OptionsTakeAnyCase",
                                    {"--line", "RTS", "--rest", "Deasserted", "--width", "0"},
                                    "",
                                    {0ms, ModemLines::Rts, PulseRest::Deasserted},
                                    {}},
                    ShapeOptionCase{"UnreadableSavedValuesAreTheirDefaults",
                                    {"--line", "rts"},
                                    "[Initial]\nPulseWidth=fast\nPulseLine=CTS\nPulseRest=deasserted\n",
                                    {0ms, ModemLines::Rts, PulseRest::Deasserted},
                                    {"PulseWidth=fast", "PulseLine=CTS"}},
                    ShapeOptionCase{
                        "NoSettingsIgnoresTheSavedShape", {"--no-settings"}, "[Initial]\nPulseWidth=100\n", {}, {}}),
    [](const auto& info) { return info.param.name; });

// Like the shape's rows, but for when pulses are sent.
struct ScheduleOptionCase {
    const char* name;
    QStringList arguments;
    std::string settingsFile;
    pulse::PulseSchedule expected;  // with the hold switch in its holdUnsynchronized
    std::vector<std::string> unreadable;
};

class HeadlessScheduleTest : public testing::TestWithParam<ScheduleOptionCase> {};

TEST_P(HeadlessScheduleTest, TakesTheScheduleFromTheCommandLineOverTheSettings) {
    const ScheduleOptionCase& row = GetParam();
    const std::optional<HeadlessSetup> setup = headlessSetup(row.arguments, row.settingsFile);
    ASSERT_TRUE(setup);
    // The hold switch lives beside the schedule in `chosen`, not in it. Putting it into a copy
    // lets one comparison cover all five values, and on a mismatch the row's expected schedule is
    // complete.
    pulse::PulseSchedule schedule = setup->chosen.schedule;
    schedule.holdUnsynchronized = setup->chosen.holdUnsynchronized != 0;
    EXPECT_EQ(schedule, row.expected);
    EXPECT_EQ(setup->unreadableShape, row.unreadable);
}

// Period, scale, hold and error limit all differ from the defaults the rows below show (1 s, UTC,
// no hold, 10 ms), so a value that failed to come through from the file would be noticed.
constexpr const char* kSavedSchedule =
    "[Initial]\nPeriod=100ms\nOffset=-1.5ms\nTimeScale=GPS\nHoldUnsynchronized=1\nHoldAboveErrorMs=25\n";

INSTANTIATE_TEST_SUITE_P(
    Schedules, HeadlessScheduleTest,
    testing::Values(
        ScheduleOptionCase{"NoKeysNoOptionsIsEveryUtcSecond", {}, "[Initial]\nPort=COM4\n", {}, {}},
        ScheduleOptionCase{
            "FromTheSettings", {}, kSavedSchedule, {100ms, -1'500us, pulse::TimeScale::Gps, true, 25ms}, {}},
        ScheduleOptionCase{"OptionsOverTheSettings",
                           {"--period", "1min", "--offset", "+250us", "--scale", "tai", "--no-hold-unsynchronized",
                            "--hold-above", "5"},
                           kSavedSchedule,
                           {1min, 250us, pulse::TimeScale::Tai, false, 5ms},
                           {}},
        // As the program writes microseconds in its own words.
        ScheduleOptionCase{"AnOffsetInMicroseconds",
                           {"--offset", "250\u00b5s"},
                           "[Initial]\nOffset=-3\u03bcs\n",
                           {1s, 250us, pulse::TimeScale::Utc, false, 10ms},
                           {}},
        ScheduleOptionCase{"SavedOffsetInMicroseconds",
                           {},
                           "[Initial]\nOffset=-3\u03bcs\n",
                           {1s, -3us, pulse::TimeScale::Utc, false, 10ms},
                           {}},
        ScheduleOptionCase{"UnreadableSavedValuesAreTheirDefaults",
                           {},
                           "[Initial]\nPeriod=7s\nOffset=1.5\nTimeScale=local\nHoldAboveErrorMs=0\n",
                           {},
                           {"Period=7s", "Offset=1.5", "TimeScale=local", "HoldAboveErrorMs=0"}}),
    [](const auto& info) { return info.param.name; });

TEST(HeadlessSchedule, StartAndCountGoToTheSetupAsGiven) {
    const CommandLine commandLine =
        parseCommandLine({"/usr/bin/ostrelo", "--headless", "--start-at", "2026-12-16T12:00:00Z", "--count", "5"}, "1");
    ASSERT_EQ(commandLine.action, CommandLine::Action::RunHeadless) << commandLine.text;

    // No store is passed: start and count must come through from the command line alone.
    const HeadlessSetup setup = resolveHeadlessSetup(commandLine.headless, nullptr);

    // Noon UTC on 16 December 2026 in seconds since 1970: 1,767,225,600 for the start of that
    // year, plus 349 days of 86,400 s, plus 43,200 s.
    EXPECT_EQ(setup.startAt, (pulse::StartTime{1'797'422'400, false}));
    EXPECT_EQ(setup.count, 5u);
}

}  // namespace
}  // namespace ostrel::app

namespace ostrel::app {
namespace {

// A value of `key` away from its default: the last of its choices, the top of
// its range, or for an open value one the row reads.
std::string otherValueOf(const settings::ValueKey& key) {
    // The text returned must be spelled as the row itself writes it, since the test compares it
    // with key.write's result. A list of choices must not be empty, and its last entry must not be
    // the default.
    if (key.choices)
        return key.choices().back();
    if (key.range)
        return std::to_string(key.range->maximum);
    // An open value has neither choices nor a range to draw from. A new one that does not read
    // "+250us" needs a case of its own here, or the test stops at its first ASSERT.
    return key.name == std::string_view("Position") ? "-33.9,-70.65" : "+250us";
}

// Each value setting is one row: its option is offered with its help, and a
// value given on the command line reads as the same value saved in the file.
TEST(ValueKeys, EachIsTakenAlikeFromTheFileAndTheCommandLine) {
    const std::string help = parseCommandLine({"ostrelo", "--help"}, "1").text;
    // Walks the table itself, so a setting added there is tested without a new row here.
    for (const settings::ValueKey& key : settings::valueKeys()) {
        SCOPED_TRACE(key.name);
        const std::string text = otherValueOf(key);
        settings::PulseSettings probe;
        ASSERT_TRUE(key.read(text, probe)) << text;
        // Were the sample equal to the default, a route that dropped the value would give the same
        // settings as one that read it, and the comparisons below would prove nothing.
        ASSERT_NE(key.write(probe), key.write(settings::PulseSettings{})) << text;
        EXPECT_NE(help.find(std::string("--") + key.option + " <" + key.valueName + ">"), std::string::npos) << help;

        // One key and no options on this side, one option and an empty file on the other, so each
        // value has a single way in.
        const std::optional<HeadlessSetup> fromFile =
            headlessSetup({}, "[Initial]\n" + std::string(key.name) + "=" + text + "\n");
        const std::optional<HeadlessSetup> fromOption =
            headlessSetup({QStringLiteral("--%1").arg(key.option), QString::fromStdString(text)}, "");
        ASSERT_TRUE(fromFile && fromOption);
        // The value must survive reading and writing unchanged, sign and unit included.
        EXPECT_EQ(key.write(fromFile->chosen), text);
        // Compares all the settings, not just this key's, so an option that also changed something
        // else would fail.
        EXPECT_EQ(fromOption->chosen, fromFile->chosen);

        // A bad value is treated differently by its source: in the file it falls back to the
        // default and is listed, on the command line it refuses the run.
        const CommandLine refused =
            parseCommandLine({"ostrelo", "--headless", QStringLiteral("--%1").arg(key.option), "x?"}, "1");
        EXPECT_EQ(refused.action, CommandLine::Action::Refuse);
        // The refusal must quote the value and describe the accepted ones in the row's own words.
        EXPECT_NE(refused.text.find("'x?' is not " + settings::optionWords(key) + "."), std::string::npos)
            << refused.text;

        // A "--no-" form is its value given, in the help, the run and the check alike.
        if (key.noValue == nullptr)
            continue;
        const std::string no = std::string("no-") + key.option;
        // The spaces around the name tie the match to an entry of the help's list: a longer option
        // that merely begins the same does not count.
        EXPECT_NE(help.find("  --" + no + " "), std::string::npos) << help;
        const std::optional<HeadlessSetup> fromNo = headlessSetup({QString::fromStdString("--" + no)}, "");
        // key.noValue is the text the short form stands for, given here through the full option.
        const std::optional<HeadlessSetup> fromValue =
            headlessSetup({QStringLiteral("--%1").arg(key.option), QString::fromLatin1(key.noValue)}, "");
        ASSERT_TRUE(fromNo && fromValue);
        EXPECT_EQ(fromNo->chosen, fromValue->chosen);
        const CommandLine check = parseCommandLine({"ostrelo", "--check", QString::fromStdString("--" + no)}, "1");
        // Of the "--no-" forms, only the loopback's is expected to go with --check; for the others
        // the result is not looked at.
        if (std::string_view(key.option) == "loopback") {
            EXPECT_EQ(check.action, CommandLine::Action::CheckSetup) << check.text;
            EXPECT_EQ(check.checkLoopback, std::optional<std::string>(key.noValue));
        }
    }
}

}  // namespace
}  // namespace ostrel::app

namespace ostrel::app {
namespace {

// Loopback and echo window are separate settings, so each row states both.
struct LoopbackOptionCase {
    const char* name;
    QStringList arguments;
    std::string settingsFile;
    pulse::Loopback loopback;
    std::chrono::milliseconds echoWindow;
    std::vector<std::string> unreadable;
};

class HeadlessLoopbackTest : public testing::TestWithParam<LoopbackOptionCase> {};

// The same route as for shape and schedule: headlessSetup writes the file, parses the arguments
// and resolves the two together.
TEST_P(HeadlessLoopbackTest, TakesTheLoopbackFromTheCommandLineOverTheSettings) {
    const LoopbackOptionCase& row = GetParam();
    const std::optional<HeadlessSetup> setup = headlessSetup(row.arguments, row.settingsFile);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->chosen.loopback, row.loopback);
    EXPECT_EQ(setup->chosen.echoWindow, row.echoWindow);
    EXPECT_EQ(setup->unreadableShape, row.unreadable);
}

// Turning the loopback off leaves the window alone: --no-loopback over a saved 25 ms still gives
// 25ms, while rows without a saved or given window expect 0ms. An EchoWindowMs of 501 is rejected
// and listed, and the window falls back to 0ms instead of being cut to the nearest allowed value.
INSTANTIATE_TEST_SUITE_P(
    Loopbacks, HeadlessLoopbackTest,
    testing::Values(
        LoopbackOptionCase{"NoneUnlessChosen", {}, "[Initial]\nPort=COM4\n", pulse::Loopback::None, 0ms, {}},
        LoopbackOptionCase{
            "FromTheSettings", {}, "[Initial]\nLoopback=DSR\nEchoWindowMs=25\n", pulse::Loopback::Dsr, 25ms, {}},
        LoopbackOptionCase{"OptionsOverTheSettings",
                           {"--loopback", "cts", "--echo-window", "40"},
                           "[Initial]\nLoopback=DSR\nEchoWindowMs=25\n",
                           pulse::Loopback::Cts,
                           40ms,
                           {}},
        LoopbackOptionCase{"NoneTurnsASavedOneOff",
                           {"--loopback", "none"},
                           "[Initial]\nLoopback=DCD\n",
                           pulse::Loopback::None,
                           0ms,
                           {}},
        LoopbackOptionCase{"ItsNoFormTurnsASavedOneOff",
                           {"--no-loopback"},
                           "[Initial]\nLoopback=DCD\nEchoWindowMs=25\n",
                           pulse::Loopback::None,
                           25ms,
                           {}},
        LoopbackOptionCase{"UnreadableSavedValuesAreTheirDefaults",
                           {},
                           "[Initial]\nLoopback=pin1\nEchoWindowMs=501\n",
                           pulse::Loopback::None,
                           0ms,
                           {"Loopback=pin1", "EchoWindowMs=501"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::app
