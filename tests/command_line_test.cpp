// The command line, judged by running the built program as a user would (the
// headless run's start-up failures included), and the display check that lets it
// say why it cannot open its window.
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "os/linux/desktop/DisplaySession.h"

namespace {

using ostrel::os::DisplayServer;

// Compared whole with the program's standard error, final newline included. A word added to the
// message, or a second line after it, fails the rows that use this text. Unlike the errors for a
// bad command line, it is not followed by the usage line.
const std::string kNoDisplay =
    "ostrelo: needs a desktop session (X11 or Wayland) to show its window, but neither DISPLAY nor "
    "WAYLAND_DISPLAY is set\n";
// Serves twice: as the first line of the help, and as the last line after each message that goes
// with status 2. It must stay defined above kHelp, because strings at namespace scope in one
// source file are initialised from top to bottom and kHelp copies this one while it is being
// built.
const std::string kUsage = "Usage: ostrelo [options]\n";
// The advice that ends the line about a display that does not answer. The newline belongs to the
// program's output. The tests that call the display function directly expect the same advice
// without it, and derive that form further down by cutting the last character.
const std::string kWhatToDo =
    "Run it in a desktop session, set DISPLAY or WAYLAND_DISPLAY to one that runs, or use --headless\n";
// The help is held here in full and compared character by character, so a change to an option, a
// default or merely the column alignment in the program has to be repeated here. The adjacent
// literals are joined into one by the compiler before the plus is applied, so there is a single
// append to kUsage. A comma slipped in between two of the lines would break that.
const std::string kHelp =
    kUsage +
    "Pulses the DTR line of a serial port (or RTS, or both: --line) at every turn of the UTC\n"
    "second: low for an instant, unless --width and --rest say otherwise.\n"
    "Without options it opens its window; it needs a desktop session (X11 or Wayland).\n"
    "With --headless it runs without one, as a service can: each of its options that is not\n"
    "given is taken from the window's saved settings, unless --no-settings is given.\n"
    "\n"
    "Options:\n"
    "  --help                    Shows this help and exits.\n"
    "  --version                 Shows the program's name and version and exits.\n"
    "  --headless                Runs the pulses without a window or a display,\n"
    "                            until SIGTERM, SIGINT, SIGQUIT or SIGXCPU; SIGHUP\n"
    "                            reopens the pulse log.\n"
    "  --check                   Checks what stands between this machine and a good\n"
    "                            pulse (the port, its adapter, real-time priority,\n"
    "                            the clock, wake-up latency, sound, the desktop), one\n"
    "                            line each with the fix; changes nothing.\n"
    "  --json                    With --check: the report as one JSON object. With\n"
    "                            --report: the figures as JSON.\n"
    "  --metrics <file>          With --headless or the window: writes the run's\n"
    "                            figures for Prometheus (text format) to the file,\n"
    "                            whole, every 10 s and when the run stops.\n"
    "  --port <name>             With --headless or --check: the serial port, named\n"
    "                            as in the window (COM1, ttyUSB0,\n"
    "                            /dev/serial/by-id/...); an empty name for none.\n"
    "  --no-settings             With --headless: ignores the window's saved\n"
    "                            settings: an option not given is off, and no port\n"
    "                            unless --port.\n"
    "  --width <ms>              With --headless: how long each pulse lasts, 0 (an\n"
    "                            instant) to 900 ms, at most 40 with Pre-trig.\n"
    "  --line <line>             With --headless: the line(s) that carry the pulse:\n"
    "                            dtr, rts or both.\n"
    "  --rest <rest>             With --headless: the lines' level between pulses,\n"
    "                            asserted or deasserted; the pulse goes to the other.\n"
    "  --period <period>         With --headless: the time between pulses, on the\n"
    "                            time grid: 20ms, 50ms, 100ms, 200ms, 250ms, 500ms,\n"
    "                            1s, 2s, 5s, 10s, 15s, 20s, 30s, 1min, 2min, 5min,\n"
    "                            10min, 15min, 30min, 1h (1s is one pulse at each\n"
    "                            turn of the second).\n"
    "  --offset <offset>         With --headless: added to every pulse's place on\n"
    "                            the grid, a signed duration to the microsecond, at\n"
    "                            most 500 ms either way (-1.5ms, +250us, 0); less\n"
    "                            than half the period.\n"
    "  --scale <scale>           With --headless: the time scale of the grid and of\n"
    "                            the time shown: utc, tai or gps.\n"
    "  --hold-above <ms>         With --headless and --hold-unsynchronized: the\n"
    "                            kernel's error bound above which no pulse leaves, a\n"
    "                            whole number of ms from 1 to 60000 (10 unless\n"
    "                            saved).\n"
    "  --message <sentences>     With --headless and a port: the NMEA time sentences\n"
    "                            written on the port's data line after each whole\n"
    "                            second's pulse, naming its UTC second: none, zda,\n"
    "                            rmc, zda+rmc (none unless saved).\n"
    "  --baud <baud>             With --message: the port's speed for the time\n"
    "                            message, 8N1, one of 4800, 9600, 19200, 38400,\n"
    "                            57600, 115200 (9600 unless saved).\n"
    "  --message-delay <ms>      With --message: after the pulse's target, when the\n"
    "                            message's first character leaves, a whole number of\n"
    "                            ms from 0 to 59000 (100ms); it must end before the\n"
    "                            next pulse.\n"
    "  --talker <talker>         With --message: the talker of the sentences, GP or\n"
    "                            GN (GP unless saved).\n"
    "  --position <LAT,LON>      With --message rmc: the fixed place RMC reports,\n"
    "                            decimal degrees LAT,LON, latitude -90 to 90 and\n"
    "                            longitude -180 to 180 (52.2053,0.1218); without one\n"
    "                            its position fields are empty.\n"
    "  --loopback <input>        With --headless or --check: the input the pulse\n"
    "                            line is wired back to, read for each edge's echo:\n"
    "                            none, dcd, dsr, cts or ri (DTR drives DCD or DSR,\n"
    "                            RTS drives CTS or RI).\n"
    "  --no-loopback             The same as --loopback none.\n"
    "  --echo-window <ms>        With --headless and --loopback: how long after its\n"
    "                            call an edge's echo may come, a whole number of ms\n"
    "                            from 0 to 500 (0: 2 for a UART on the board, 20 for\n"
    "                            any other port).\n"
    "  --start-at <time>         With --headless: the first pulse at the first place\n"
    "                            on the grid at or after TIME, 2026-12-16T12:00:00Z\n"
    "                            (UTC) or 12:00:00 (its next occurrence, UTC).\n"
    "  --count <n>               With --headless: ends the run by itself, with\n"
    "                            status 0, after N pulses (1 or more).\n"
    "  --report                  Draws the pulse log's day files given after the\n"
    "                            options (pulses-YYYY-MM-DD.csv, in any order) as one\n"
    "                            picture: the lateness of every pulse over time, the\n"
    "                            misses, failures and port losses, a histogram per\n"
    "                            kind and the figures. Needs no display.\n"
    "  --output <file>           With --report: the picture to write, a .png or an\n"
    "                            .svg file.\n"
    "  --from <time>             With --report: the first moment drawn, UTC, as\n"
    "                            2026-12-15T08:00 (or a date alone, its midnight).\n"
    "  --to <time>               With --report: the moment the picture ends, not\n"
    "                            included, UTC.\n"
    "  --pps                     With --headless: a pulse at each turn of the second\n"
    "                            (1 PPS).\n"
    "  --no-pps                  With --headless: no 1 PPS pulse.\n"
    "  --tick                    With --headless: a click through the sound card at\n"
    "                            the turn.\n"
    "  --no-tick                 With --headless: no tick.\n"
    "  --beep                    With --headless: a 2000 Hz beep of 3 ms at the\n"
    "                            turn.\n"
    "  --no-beep                 With --headless: no beep.\n"
    "  --pretrig                 With --headless: a pulse 50 ms before the turn\n"
    "                            (Pre-trig).\n"
    "  --no-pretrig              With --headless: no pre-trigger pulse.\n"
    "  --log                     With --headless: logs each pulse to the day's CSV\n"
    "                            file.\n"
    "  --no-log                  With --headless: no pulse log.\n"
    "  --hold-unsynchronized     With --headless: no pulse while the kernel does not\n"
    "                            trust its clock (not synchronized, or its error\n"
    "                            bound above --hold-above).\n"
    "  --no-hold-unsynchronized  With --headless: pulses whether the kernel trusts\n"
    "                            its clock or not.\n"
    "\n"
    "Exit status:\n"
    "  0  ended normally (with --headless: by SIGTERM, SIGINT, SIGQUIT or SIGXCPU, or at the end of\n"
    "     --count)\n"
    "  1  no desktop session for the window; with --check: a check failed; with --report: a file\n"
    "     could not be read, is no pulse log, or the picture could not be written\n"
    "  2  a bad command line\n"
    "  3  --headless: the port cannot be opened\n"
    "  4  --headless: the port cannot be configured (DTR cannot be asserted)\n"
    "  5  --headless --count: the count ended without every pulse sent (port lost, held, missed or a\n"
    "     failed line call)\n";

// One run of the program: what goes in, and all that is expected to come out. The rows fill the
// members by position, so changing their order here means changing each row as well.
struct RunCase {
    // Becomes the last part of the test's name, so GoogleTest requires it to be unique within the
    // suite and made of ASCII letters, digits and underscores only.
    const char* name;
    // Handed to the program as separate arguments with no shell in between, so no quoting or
    // expansion takes place. An empty list is the plain start that would open the window.
    QStringList arguments;
    std::map<QString, QString> environment;  // on top of one without any display
    // Follows the exit status table in the help: 0 for help and version, 1 for no usable display,
    // 2 for a bad command line, 3 for a port that cannot be opened.
    int expectedStatus;
    // The entire output, not a part to search for. An empty string therefore demands silence on
    // that channel, as in the rows with an error, which leave standard output empty.
    std::string expectedStdout;
    std::string expectedStderr;
};

// Has no state of its own. It ties the test body below to the table of rows, and each row gets a
// fresh instance, a fresh home directory and a fresh process.
class CommandLineTest : public testing::TestWithParam<RunCase> {};

// Every row runs without a display: only a bug would open a window, and then
// the bounded wait ends the test.
TEST_P(CommandLineTest, PrintsWhatItShouldAndExitsWithItsStatus) {
    const RunCase& row = GetParam();
    // An empty home for each row, so settings saved by whoever runs the tests cannot change a
    // result. That matters most for the headless rows without --no-settings, which fall back on
    // saved settings. It is declared before the process and so destroyed after it: the directory
    // is still there for as long as the program may run.
    QTemporaryDir home;
    // A copy of the tests' own environment, so that what the program needs to start, such as
    // library paths, is still there. The changes below touch this copy and leave the test process
    // as it is.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform variable goes along with the two display variables, because a value such as
    // offscreen inherited from a build machine would count as needing no display, and the rows
    // that expect status 1 would then get a running program.
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    // Both variables are set because XDG_CONFIG_HOME, where it is present, takes precedence over
    // the .config directory under HOME. Setting HOME alone would leave an inherited
    // XDG_CONFIG_HOME pointing at the user's real configuration.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    // Has to come after the removals above, or a row's own display would be wiped out again.
    // UnreachableX11Display, for one, first loses the machine's DISPLAY and then gets :7491 here.
    // Inserting a name that is already present replaces its value, so a row wins over the
    // inherited environment too.
    for (const auto& [variable, value] : row.environment)
        environment.insert(variable, value);
    QProcess program;
    program.setProcessEnvironment(environment);

    // The macro has to expand to a string literal, since QStringLiteral builds its data at compile
    // time. It comes from the build, not from a header included above.
    program.start(QStringLiteral(OSTRELO_EXECUTABLE), row.arguments);
    // The wait also returns false when the program could not be started at all, for example
    // because the path is wrong. ASSERT leaves the test at that point, as exit code and output
    // would mean nothing, and the QProcess destructor then kills a program that is still running.
    ASSERT_TRUE(program.waitForFinished(30'000)) << "the program did not end";

    // Checked apart from the code because a program ended by a crash has no meaningful exit code.
    // With this line a crash shows up as such and not just as an odd number.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), row.expectedStatus);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), row.expectedStdout);
    // Warnings from Qt or another library land on this channel as well, so a row also fails when
    // the right message comes with an extra line around it.
    EXPECT_EQ(program.readAllStandardError().toStdString(), row.expectedStderr);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTest,
    testing::Values(
        RunCase{"Help", {"--help"}, {}, 0, kHelp, ""},
        RunCase{"Version", {"--version"}, {}, 0, "ostrelo 1.5.0.0\n", ""},
        RunCase{"UnknownOption", {"--speed=9600"}, {}, 2, "", "ostrelo: Unknown option '--speed=9600'.\n" + kUsage},
        RunCase{"HeadlessOptionAlone",
                {"--port=COM4"},
                {},
                2,
                "",
                "ostrelo: --port works only with --headless or --check.\n" + kUsage},
        RunCase{"HeadlessContradiction",
                {"--headless", "--tick", "--no-tick"},
                {},
                2,
                "",
                "ostrelo: --tick and --no-tick contradict each other.\n" + kUsage},
        RunCase{"HeadlessPortWithoutName",
                {"--headless", "--port"},
                {},
                2,
                "",
                "ostrelo: Missing value after '--port'.\n" + kUsage},
        RunCase{"HeadlessPulseWithoutPort",
                {"--headless", "--no-settings", "--pps"},
                {},
                2,
                "",
                "ostrelo: --pps needs a port: name one with --port.\n" + kUsage},
        RunCase{"HeadlessWidthNotANumber",
                {"--headless", "--width", "10ms"},
                {},
                2,
                "",
                "ostrelo: --width: '10ms' is not a whole number of ms from 0 to 900.\n" + kUsage},
        RunCase{"HeadlessPeriodNotOnTheList",
                {"--headless", "--period", "7s"},
                {},
                2,
                "",
                "ostrelo: --period: '7s' is not one of 20ms, 50ms, 100ms, 200ms, 250ms, 500ms, 1s, 2s, 5s, 10s, 15s, "
                "20s, 30s, 1min, 2min, 5min, 10min, 15min, 30min, 1h.\n" +
                    kUsage},
        RunCase{"HeadlessPeriodTooShortForPreTrig",
                {"--headless", "--no-settings", "--port", "ttyNONE", "--pretrig", "--period", "50ms"},
                {},
                2,
                "",
                "ostrelo: Pre-trig needs a period of at least 100ms, so that its pulse 50 ms before each pulse "
                "leaves room.\n" +
                    kUsage},
        RunCase{"HeadlessOffsetOfHalfThePeriod",
                {"--headless", "--no-settings", "--period", "20ms", "--offset=-10ms"},
                {},
                2,
                "",
                "ostrelo: With a period of 20ms, the offset must be less than half of it (+10ms).\n" + kUsage},
        // A bound for a hold that is off would go unused: refused, as the hold is off in the file too.
        RunCase{"HeadlessHoldAboveWithoutTheHold",
                {"--headless", "--no-settings", "--hold-above", "5"},
                {},
                2,
                "",
                "ostrelo: --hold-above needs the hold on: add --hold-unsynchronized.\n" + kUsage},
        RunCase{"HeadlessHoldAboveWithTheHoldOff",
                {"--headless", "--no-settings", "--hold-above", "5", "--no-hold-unsynchronized"},
                {},
                2,
                "",
                "ostrelo: --hold-above and --no-hold-unsynchronized contradict each other.\n" + kUsage},
        RunCase{"HeadlessCountOfNone",
                {"--headless", "--count", "0"},
                {},
                2,
                "",
                "ostrelo: --count: '0' is not a whole number of pulses from 1 to 999999999.\n" + kUsage},
        RunCase{"HeadlessWidthTooLong",
                {"--headless", "--width=901"},
                {},
                2,
                "",
                "ostrelo: --width: '901' is not a whole number of ms from 0 to 900.\n" + kUsage},
        RunCase{"HeadlessWidthNegative",
                {"--headless", "--width=-1"},
                {},
                2,
                "",
                "ostrelo: --width: '-1' is not a whole number of ms from 0 to 900.\n" + kUsage},
        RunCase{"HeadlessUnknownLine",
                {"--headless", "--line", "cts"},
                {},
                2,
                "",
                "ostrelo: --line: 'cts' is not dtr, rts or both.\n" + kUsage},
        RunCase{"HeadlessUnknownRest",
                {"--headless", "--rest", "high"},
                {},
                2,
                "",
                "ostrelo: --rest: 'high' is not asserted or deasserted.\n" + kUsage},
        RunCase{"HeadlessWidthTooLongForThePreTrigger",
                {"--headless", "--no-settings", "--port", "/dev/null", "--pretrig", "--width", "41"},
                {},
                2,
                "",
                "ostrelo: With Pre-trig on, the pulse width can be at most 40 ms, so that the pre-trigger's pulse "
                "ends before the second's begins.\n" +
                    kUsage},
        RunCase{"ShapeOptionWithoutHeadless",
                {"--width", "20"},
                {},
                2,
                "",
                "ostrelo: --width works only with --headless.\n" + kUsage},
        RunCase{"HeadlessMissingPort",
                {"--headless", "--no-settings", "--port", "/dev/ostrel-test-no-such-port"},
                {},
                3,
                "",
                "ostrelo: Unable to open com port: /dev/ostrel-test-no-such-port: no such device.\n"},
        RunCase{"HeadlessNullDevice",
                {"--headless", "--port", "/dev/null", "--pps"},
                {},
                3,
                "",
                "ostrelo: Unable to open com port: /dev/null: not a serial port.\n"},
        RunCase{"UnknownOptionAfterHelp",
                {"--help", "--frobnicate"},
                {},
                2,
                "",
                "ostrelo: Unknown option '--frobnicate'.\n" + kUsage},
        RunCase{"UnknownSingleDashWord",
                {"-platform", "xcb"},
                {},
                2,
                "",
                "ostrelo: Unknown option '-platform'.\n" + kUsage},
        RunCase{"JsonWithoutCheck",
                {"--json"},
                {},
                2,
                "",
                "ostrelo: --json works only with --check or --report.\n" + kUsage},
        RunCase{"MetricsWithCheck",
                {"--check", "--metrics", "/tmp/m.prom"},
                {},
                2,
                "",
                "ostrelo: --metrics works only with --headless or the window.\n" + kUsage},
        RunCase{"MetricsWithoutAFile",
                {"--headless", "--metrics="},
                {},
                2,
                "",
                "ostrelo: --metrics needs a file's path.\n" + kUsage},
        RunCase{"CheckWithAHeadlessSwitch",
                {"--check", "--pps"},
                {},
                2,
                "",
                "ostrelo: --pps works only with --headless.\n" + kUsage},
        RunCase{"CheckWithABadLoopback",
                {"--check", "--loopback", "dtr"},
                {},
                2,
                "",
                "ostrelo: --loopback: 'dtr' is not none, dcd, dsr, cts or ri.\n" + kUsage},
        RunCase{"CheckWithBothLoopbackForms",
                {"--check", "--loopback", "dcd", "--no-loopback"},
                {},
                2,
                "",
                "ostrelo: --loopback and --no-loopback contradict each other.\n" + kUsage},
        RunCase{"HeadlessWithBothLoopbackForms",
                {"--headless", "--no-settings", "--no-loopback", "--loopback", "dsr"},
                {},
                2,
                "",
                "ostrelo: --loopback and --no-loopback contradict each other.\n" + kUsage},
        RunCase{"NoLoopbackWithoutHeadless",
                {"--no-loopback"},
                {},
                2,
                "",
                "ostrelo: --no-loopback works only with --headless.\n" + kUsage},
        RunCase{"CheckWithTheRunsEchoWindow",
                {"--check", "--loopback", "dcd", "--echo-window", "5"},
                {},
                2,
                "",
                "ostrelo: --echo-window works only with --headless.\n" + kUsage},
        RunCase{"CheckAndHeadless",
                {"--check", "--headless"},
                {},
                2,
                "",
                "ostrelo: --check and --headless contradict each other.\n" + kUsage},
        RunCase{"Argument", {"COM4"}, {}, 2, "", "ostrelo: Unexpected argument 'COM4'.\n" + kUsage},
        RunCase{"ReportWithoutFiles",
                {"--report", "--json"},
                {},
                2,
                "",
                "ostrelo: --report needs at least one day file of the pulse log.\n" + kUsage},
        RunCase{"ReportWithoutOutput",
                {"--report", "a.csv"},
                {},
                2,
                "",
                "ostrelo: --report needs either --output FILE or --json.\n" + kUsage},
        RunCase{"ReportToAnotherFormat",
                {"--report", "a.csv", "--output", "a.jpg"},
                {},
                2,
                "",
                "ostrelo: --output: 'a.jpg' does not end in .png or .svg.\n" + kUsage},
        RunCase{"ReportFromNoTime",
                {"--report", "a.csv", "--json", "--from", "yesterday"},
                {},
                2,
                "",
                "ostrelo: --from: 'yesterday' is not a UTC time such as 2026-12-15T08:00.\n" + kUsage},
        RunCase{"ReportEndingBeforeItStarts",
                {"--report", "a.csv", "--json", "--from", "2026-12-16", "--to", "2026-12-15"},
                {},
                2,
                "",
                "ostrelo: --to must come after --from.\n" + kUsage},
        RunCase{"OutputWithoutReport",
                {"--output", "a.png"},
                {},
                2,
                "",
                "ostrelo: --output works only with --report.\n" + kUsage},
        RunCase{"NoDisplay", {}, {}, 1, "", kNoDisplay},
        // Set but with nothing behind it (no server at :7491, no such socket): one line, status 1.
        RunCase{"UnreachableX11Display",
                {},
                {{"DISPLAY", ":7491"}},
                1,
                "",
                "ostrelo: cannot reach the display to show its window: DISPLAY=:7491 (no X server answers there, or "
                "it refused this user). " +
                    kWhatToDo},
        RunCase{"WaylandWithoutCompositor",
                {},
                {{"WAYLAND_DISPLAY", "ostrel-test-no-compositor"}, {"XDG_RUNTIME_DIR", "/tmp"}},
                1,
                "",
                "ostrelo: cannot reach the display to show its window: WAYLAND_DISPLAY=ostrel-test-no-compositor (no "
                "Wayland compositor answers there: No such file or directory (ENOENT)). " +
                    kWhatToDo},
        RunCase{"NoDisplayForTheX11Platform", {}, {{"QT_QPA_PLATFORM", "xcb"}}, 1, "", kNoDisplay}),
    [](const auto& info) { return info.param.name; });

// An armed run with a count waits for its start, sends its pulses (here the
// tick, with no port) ten a second, and ends by itself with status 0 and its stop line.
TEST(CountedRun, EndsByItselfWithStatusZero) {
    // Separate from the user's home although --no-settings is given, so that anything the run
    // looks up or stores through these two variables stays in a directory that is removed
    // afterwards. The display variables are left as they are here, since a headless run does not
    // depend on them.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    // Two seconds ahead, but the format drops the fraction, so the real lead is between one and
    // two seconds: at 12:00:00.900 the sum is 12:00:02.900 and the text says 12:00:02, which is
    // 1.1 s away. The lead has to cover the program's start-up, because the armed line is expected
    // to name this very second. The Z is added by hand, as the format writes no zone.
    const QString start =
        QDateTime::currentDateTimeUtc().addSecs(2).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');

    // Five pulses 100 ms apart take 400 ms from the first to the last, so the whole run lasts
    // about two and a half seconds, far below the limit of the wait. With --no-settings an option
    // not given is off, which leaves the tick as the only output, and that is why no port has to
    // be named.
    program.start(QStringLiteral(OSTRELO_EXECUTABLE),
                  {"--headless", "--no-settings", "--tick", "--period", "100ms", "--count", "5", "--start-at", start});
    // A run that ignored its count would go on until a signal came, so the time limit is what
    // turns such a fault into a failure and keeps the suite from hanging.
    ASSERT_TRUE(program.waitForFinished(30'000)) << "the run did not end by itself";

    // Kept in a string because reading takes the bytes out of the QProcess buffer, and the checks
    // below search the same text several times. They look for fragments and not for the whole
    // output, which holds times that differ from run to run.
    const std::string out = program.readAllStandardOutput().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    // The streamed part is evaluated only when the check fails, so standard error is read just for
    // the failure message.
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // Cuts the time of day out of the start text: in 2026-12-16T12:00:00Z the date and the T fill
    // positions 0 to 10, so eight characters from position 11 give 12:00:00. The fragment stops
    // after "in " because the remaining time that follows depends on how fast the program started.
    EXPECT_NE(out.find(" armed: first pulse at " + start.mid(11, 8).toStdString() + " UTC, in "), std::string::npos)
        << out;
    // A machine without sound hardware is told in the setup check's words.
    if (!QFileInfo::exists(QStringLiteral("/dev/snd"))) {
        // The separators on both sides are part of the search, so the remark has to stand as an
        // item of its own inside a longer line. On a machine that has /dev/snd nothing is checked
        // about sound, as the outcome there depends on the hardware.
        EXPECT_NE(out.find("; no sound: this machine has no sound device (/dev/snd is absent); "), std::string::npos)
            << out;
    }
    // The first pulse ends the armed state, and a line says so.
    EXPECT_NE(out.find(" state "), std::string::npos) << out;
    // Status 0 alone would not show that the count ended the run, since according to the help a
    // stop by signal gives 0 as well. The reason in brackets tells the two apart.
    EXPECT_NE(out.find(" stopped (count reached): "), std::string::npos) << out;
}

// An environment and the verdict on it, judged by calling the function inside the test process,
// without starting the program or changing real environment variables.
struct DisplayCase {
    const char* name;
    // A name that is missing and a name with an empty value are different inputs here. The first
    // reaches the function as a null pointer, the second as an empty string.
    std::map<std::string, std::string> environment;
    // True means that the function is expected to return an empty reason, that is, to find nothing
    // missing.
    bool canShowWindow;
};

class DisplayCheckTest : public testing::TestWithParam<DisplayCase> {};

// The function gets a lookup in place of the real environment, and answers with text when no
// window can be shown. Only whether the text is empty is compared. Its wording is covered by the
// rows that run the program without a display.
TEST_P(DisplayCheckTest, FindsADisplayOrAPlatformThatNeedsNone) {
    const auto& environment = GetParam().environment;
    // The returned pointer refers to a string inside the row's map and is used after the lambda
    // has returned. It stays valid because the map is held by reference to the test's parameter,
    // which outlives the call. A lookup returning the text of a local copy would leave it
    // dangling.
    const std::string reason = ostrel::os::missingDisplayReason([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        // Null for an unset variable is what getenv gives, so the fake keeps the difference
        // between unset and empty that the EmptyCountsAsUnset row relies on.
        return found == environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(reason.empty(), GetParam().canShowWindow) << reason;
}

// The last three rows set neither display variable, so the platform value alone decides. In
// offscreen:fontengine=freetype the part after the colon is an option and must not hide the
// platform's name. The list wayland;xcb;vnc passes because one entry, vnc, works without a
// display, while wayland-egl;xcb fails because both of its entries need one.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, DisplayCheckTest,
    testing::Values(DisplayCase{"X11", {{"DISPLAY", ":0"}}, true},
                    DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
                    DisplayCase{"EmptyCountsAsUnset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
                    DisplayCase{"OffscreenWithOptions", {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, true},
                    DisplayCase{"FallbackToVnc", {{"QT_QPA_PLATFORM", "wayland;xcb;vnc"}}, true},
                    DisplayCase{"OnlyDisplayPlatforms", {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}, false}),
    [](const auto& info) { return info.param.name; });

// Which servers are tried, in which order, and what the one line names when none answers.
struct ReachCase {
    // Used as the test's name by the lambda at the end of the table, under the same naming rules
    // as in the other two tables.
    const char* name;
    std::map<std::string, std::string> environment;
    // The servers that the fake probe lets answer. One that is not listed here is reported as
    // silent, so an empty set means that nothing can be reached.
    std::set<DisplayServer> answering;
    // A vector and not a set, because the order of the attempts is part of what is checked.
    std::vector<DisplayServer> expectedTried;
    // The bare reason, empty when a window can be shown. The program's own output wraps it in the
    // "ostrelo: " prefix and a final newline, as the rows with an unreachable display show, so
    // neither appears here.
    std::string expectedReason;
};

class DisplayReachTest : public testing::TestWithParam<ReachCase> {};

// Both the environment and the attempt to connect are passed in as functions, so the choice of
// servers is tested without a socket or a real display, and the result does not depend on the
// machine.
TEST_P(DisplayReachTest, TriesTheServersQtWouldAndNamesThoseThatDoNotAnswer) {
    const ReachCase& row = GetParam();
    std::vector<DisplayServer> tried;
    const std::string reason = ostrel::os::unreachableDisplayReason(
        [&](const char* name) -> const char* {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? nullptr : found->second.c_str();
        },
        [&](DisplayServer server) {
            // Noted before the answer is worked out, so that failed attempts are recorded as well
            // as the one that succeeds.
            tried.push_back(server);
            // An empty string stands for a server that answers, and other text is the reason why
            // it does not. That text comes back in brackets after the variable: DISPLAY=:0
            // (silent).
            return row.answering.contains(server) ? std::string() : std::string("silent");
        });
    // Catches what the reason cannot show: a server tried needlessly, or two tried in the wrong
    // order, can still end in the right text.
    EXPECT_EQ(tried, row.expectedTried);
    EXPECT_EQ(reason, row.expectedReason);
}

const std::string kCannotReach = "cannot reach the display to show its window: ";
// Drops the final newline and nothing else. It needs kWhatToDo to be initialised already, which
// its place further up in the same file guarantees.
const std::string kWhatToDoWithoutEnd = kWhatToDo.substr(0, kWhatToDo.size() - 1);
using enum DisplayServer;

// With both variables set, Wayland is tried first and X11 is the fallback: where only X11 answers,
// both are tried and the reason stays empty. When neither answers, the two failures are joined by
// a semicolon in the order of the attempts. Asking for xcb leaves X11 as the sole candidate
// although WAYLAND_DISPLAY is set, so the message names DISPLAY alone. With offscreen nothing is
// tried, even though DISPLAY is set.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, DisplayReachTest,
    testing::Values(
        ReachCase{"X11Answers", {{"DISPLAY", ":0"}}, {X11}, {X11}, ""},
        ReachCase{"StaleX11",
                  {{"DISPLAY", "localhost:10"}},
                  {},
                  {X11},
                  kCannotReach + "DISPLAY=localhost:10 (silent). " + kWhatToDoWithoutEnd},
        ReachCase{
            "WaylandFirstThenX11", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {X11}, {Wayland, X11}, ""},
        ReachCase{"NeitherAnswers",
                  {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                  {},
                  {Wayland, X11},
                  kCannotReach + "WAYLAND_DISPLAY=wayland-0 (silent); DISPLAY=:0 (silent). " + kWhatToDoWithoutEnd},
        ReachCase{"OnlyThePlatformAskedFor",
                  {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"QT_QPA_PLATFORM", "xcb"}},
                  {},
                  {X11},
                  kCannotReach + "DISPLAY=:0 (silent). " + kWhatToDoWithoutEnd},
        ReachCase{"OffscreenNeedsNone", {{"DISPLAY", ":0"}, {"QT_QPA_PLATFORM", "offscreen"}}, {}, {}, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
