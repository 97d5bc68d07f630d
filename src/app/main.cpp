// The program's entry: the command line first, then a check for a display, and
// only then the application object, which runs the main window until it ends.
#include <cstdio>

#include <QStringList>

#include "app/CPulseApp.h"
#include "app/CommandLine.h"
#include "platform/DisplaySession.h"

namespace {

constexpr int kExitNoDisplay = 1;

QStringList argumentList(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrel;
    const app::CommandLine commandLine =
        app::parseCommandLine(argumentList(argc, argv), QStringLiteral(OSTREL_VERSION));
    if (commandLine.action != app::CommandLine::Action::OpenWindow)
        return app::printCommandLineOutcome(commandLine);
    // Without a display Qt would abort with a core dump; one line says why instead.
    if (const std::string reason = platform::missingDisplayReason(); !reason.empty()) {
        std::fprintf(stderr, "%s: %s\n", commandLine.program.c_str(), reason.c_str());
        return kExitNoDisplay;
    }
    CPulseApp application(argc, argv);
    application.InitInstance();
    return 0;
}
