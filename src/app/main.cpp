// The program's entry: the command line first; then either the headless run, or a
// check for a display and only then the application object, which runs the main
// window until it ends.
#include <cstdio>
#include <cstdlib>

#include <QStringList>
#include <QtGlobal>

#include "app/CPulseApp.h"
#include "app/CheckCommand.h"
#include "app/CommandLine.h"
#include "app/HeadlessApp.h"
#include "app/ReportCommand.h"
#include "parts/EntryPointParts.h"
#include "run/MetricsPublisher.h"

namespace {

QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Qt's X11 back end sends repaints through shared memory and, before painting an
// area again that it has just sent, waits for the X server's answer. The time
// field repaints the same few hundred pixels ten times a second: sent over the
// connection they cost less than the wait. A value the user set stays.
void preferRepaintsOverTheConnection() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrel;
    const app::CommandLine commandLine =
        app::parseCommandLine(argumentList(argc, argv), QStringLiteral(OSTREL_VERSION));
    // For either face, before anything runs: a path that is no file of its own would be replaced.
    if (commandLine.metrics) {
        parts::WholeFiles files;
        if (const auto refusal = run::metricsPathRefusal(files, *commandLine.metrics)) {
            std::fputs(app::refusalText(commandLine.program, *refusal).c_str(), stderr);
            return app::kExitUsageError;
        }
    }
    if (commandLine.action == app::CommandLine::Action::RunHeadless) {
        // Blocked before any thread starts, as for the window below.
        parts::blockTerminationSignals();
        return app::runHeadless(argc, argv, commandLine);
    }
    if (commandLine.action == app::CommandLine::Action::CheckSetup)
        return app::runCheckCommand(argc, argv, commandLine);
    if (commandLine.action == app::CommandLine::Action::DrawReport)
        return app::runReportCommand(argc, argv, commandLine);
    if (commandLine.action != app::CommandLine::Action::OpenWindow)
        return app::printCommandLineOutcome(commandLine);
    // Without a display Qt would abort with a core dump; one line says why instead.
    // A display that is set but does not answer would abort Qt the same way.
    const os::EnvironmentReader environment = [](const char* name) -> const char* { return std::getenv(name); };
    std::string reason = os::missingDisplayReason(environment);
    if (reason.empty())
        reason = os::unreachableDisplayReason(environment, parts::displayConnectionFailure);
    if (!reason.empty()) {
        std::fprintf(stderr, "%s: %s\n", commandLine.program.c_str(), reason.c_str());
        return app::kExitNoDisplay;
    }
    // Before QApplication starts any thread, so that every thread inherits the blocked
    // termination signals and they reach the program only through its event loop.
    parts::blockTerminationSignals();
    preferRepaintsOverTheConnection();
    CPulseApp application(argc, argv);
    application.setMetricsFile(commandLine.metrics.value_or(std::string()));
    application.InitInstance();
    return 0;
}
