// The command line, judged by running the built program as a user would, and
// the display check that lets it say why it cannot open its window.
#include <map>
#include <string>

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "platform/DisplaySession.h"

namespace {

const std::string kNoDisplay =
    "ostrelo: needs a desktop session (X11 or Wayland) to show its window, but neither DISPLAY nor "
    "WAYLAND_DISPLAY is set\n";
const std::string kUsage = "Usage: ostrelo [options]\n";
const std::string kHelp = kUsage +
                          "Drives the DTR line of a serial port low for an instant at every turn of the UTC second.\n"
                          "Without options it opens its window; it needs a desktop session (X11 or Wayland).\n"
                          "\n"
                          "Options:\n"
                          "  --help     Shows this help and exits.\n"
                          "  --version  Shows the program's name and version and exits.\n";

struct RunCase {
    const char* name;
    QStringList arguments;
    std::map<QString, QString> environment;  // on top of one without any display
    int expectedStatus;
    std::string expectedStdout;
    std::string expectedStderr;
};

class CommandLineTest : public testing::TestWithParam<RunCase> {};

// Every row runs without a display: only a bug would open a window, and then
// the bounded wait ends the test.
TEST_P(CommandLineTest, PrintsWhatItShouldAndExitsWithItsStatus) {
    const RunCase& row = GetParam();
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(variable));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    for (const auto& [variable, value] : row.environment)
        environment.insert(variable, value);
    QProcess program;
    program.setProcessEnvironment(environment);

    program.start(QStringLiteral(OSTRELO_EXECUTABLE), row.arguments);
    ASSERT_TRUE(program.waitForFinished(30'000)) << "the program did not end";

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), row.expectedStatus);
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), row.expectedStdout);
    EXPECT_EQ(program.readAllStandardError().toStdString(), row.expectedStderr);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTest,
    testing::Values(
        RunCase{"Help", {"--help"}, {}, 0, kHelp, ""},
        RunCase{"Version", {"--version"}, {}, 0, "ostrelo 1.5.0.0\n", ""},
        RunCase{"UnknownOption", {"--port=COM4"}, {}, 2, "", "ostrelo: Unknown option 'port'.\n" + kUsage},
        RunCase{"UnknownOptionAfterHelp", {"--help", "--frobnicate"}, {}, 2, "",
                "ostrelo: Unknown option 'frobnicate'.\n" + kUsage},
        RunCase{"Argument", {"COM4"}, {}, 2, "", "ostrelo: Unexpected argument 'COM4'.\n" + kUsage},
        RunCase{"NoDisplay", {}, {}, 1, "", kNoDisplay},
        RunCase{"NoDisplayForTheX11Platform", {}, {{"QT_QPA_PLATFORM", "xcb"}}, 1, "", kNoDisplay}),
    [](const auto& info) { return info.param.name; });

struct DisplayCase {
    const char* name;
    std::map<std::string, std::string> environment;
    bool canShowWindow;
};

class DisplayCheckTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCheckTest, FindsADisplayOrAPlatformThatNeedsNone) {
    const auto& environment = GetParam().environment;
    const std::string reason = ostrel::platform::missingDisplayReason([&](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    });
    EXPECT_EQ(reason.empty(), GetParam().canShowWindow) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, DisplayCheckTest,
    testing::Values(DisplayCase{"X11", {{"DISPLAY", ":0"}}, true},
                    DisplayCase{"Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
                    DisplayCase{"EmptyCountsAsUnset", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, false},
                    DisplayCase{"OffscreenWithOptions", {{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, true},
                    DisplayCase{"FallbackToVnc", {{"QT_QPA_PLATFORM", "wayland;xcb;vnc"}}, true},
                    DisplayCase{"OnlyDisplayPlatforms", {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
