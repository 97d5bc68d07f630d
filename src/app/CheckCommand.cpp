// Runs the setup check for the command line and prints its report.
#include "app/CheckCommand.h"

#include <cstdio>

#include <QCoreApplication>

#include "parts/EntryPointParts.h"
#include "parts/MachineSetupCheck.h"
#include "settings/SettingsStore.h"

namespace ostrel::app {
namespace {

// What the window would use: its saved "Port", loopback and pulse shape, read and
// never written, with --port and --loopback over them.
settings::PulseSettings savedChoice(const CommandLine& commandLine) {
    parts::WholeFiles files;
    const settings::SettingsStore settings(settings::SettingsStore::defaultFilePath(commandLine.program), files);
    HeadlessRequest request;
    request.port = commandLine.checkPort;
    if (commandLine.checkLoopback)
        request.values.emplace_back(settings::valueKeyNamed("Loopback"), *commandLine.checkLoopback);
    return headless::resolveHeadlessSetup(request, &settings).chosen;
}

}  // namespace

int runCheckCommand(int& argc, char** argv, const CommandLine& commandLine) {
    const QCoreApplication application(argc, argv);
    const settings::PulseSettings chosen = savedChoice(commandLine);
    const check::CheckReport report = parts::checkThisMachine(chosen.port, {}, {chosen.loopback, chosen.shape});
    const std::string text = commandLine.json ? check::reportJson(report) : check::reportText(report);
    std::fputs(text.c_str(), stdout);
    return report.anyFailed() ? kExitCheckFailed : 0;
}

}  // namespace ostrel::app
