// Runs the setup check for the command line and prints its report.
#include "app/CheckCommand.h"

#include <cstdio>

#include <QCoreApplication>

#include "app/MachineSetupCheck.h"
#include "os/linux/WholeFile.h"
#include "settings/SettingsStore.h"

namespace ostrel::app {
namespace {

// The port the window would use: its saved "Port", read and never written.
std::string savedPort(const std::string& program) {
    os::linux_file::PosixWholeFiles files;
    const settings::SettingsStore settings(settings::SettingsStore::defaultFilePath(program), files);
    return headless::resolveHeadlessSetup(HeadlessRequest{}, &settings).chosen.port;
}

}  // namespace

int runCheckCommand(int& argc, char** argv, const CommandLine& commandLine) {
    const QCoreApplication application(argc, argv);
    const std::string port = commandLine.checkPort ? *commandLine.checkPort : savedPort(commandLine.program);
    const check::CheckReport report = checkThisMachine(port);
    const std::string text = commandLine.json ? check::reportJson(report) : check::reportText(report);
    std::fputs(text.c_str(), stdout);
    return report.anyFailed() ? kExitCheckFailed : 0;
}

}  // namespace ostrel::app
