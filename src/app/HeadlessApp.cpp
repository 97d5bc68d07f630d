// Start-up and end of a run without the window.
#include "app/HeadlessApp.h"

#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <QCoreApplication>

#include "headless/HeadlessRunner.h"
#include "parts/EntryPointParts.h"
#include "parts/MachineSetupCheck.h"
#include "parts/SystemParts.h"
#include "run/RunDoor.h"
#include "settings/SettingsStore.h"

namespace ostrel::app {
namespace {

// The window's settings file, or with --no-settings an empty path, which reads as
// no file at all. Either way it is only read: nothing here commits it.
std::string settingsPathFor(const HeadlessRequest& request, const std::string& applicationName) {
    return request.useSettings ? settings::SettingsStore::defaultFilePath(applicationName) : std::string();
}

std::string signalName(int signalNumber) {
    const char* abbreviation = ::sigabbrev_np(signalNumber);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : "signal " + std::to_string(signalNumber);
}

}  // namespace

int runHeadless(int& argc, char** argv, const CommandLine& commandLine) {
    // No QGuiApplication: no display is needed, nor looked for.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    const std::string applicationName = QCoreApplication::applicationName().toStdString();
    const std::string& program = commandLine.program;

    parts::SystemParts system(applicationName);
    const settings::SettingsStore settings(settingsPathFor(commandLine.headless, applicationName), system.files);
    if (const std::optional<std::string> problem = settings.loadProblem())
        std::fprintf(stderr, "%s: unable to read the settings file %s; the command line alone counts\n",
                     program.c_str(), problem->c_str());
    const headless::HeadlessSetup setup = headless::resolveHeadlessSetup(commandLine.headless, &settings);
    if (const auto problem = headless::requestProblem(commandLine.headless, setup)) {
        std::fputs(refusalText(program, *problem).c_str(), stderr);
        return kExitUsageError;
    }
    // The run's door, before the port is touched, as the window asks it.
    if (const auto refusal = run::admitRun(setup.chosen).refusal) {
        std::fputs(refusalText(program, *refusal).c_str(), stderr);
        return kExitUsageError;
    }
    // The window may stand idle with nothing chosen; a service with nothing to send would run for ever.
    if (setup.chosen.port.empty() && setup.chosen.tick == 0 && setup.chosen.beep == 0) {
        std::fputs(
            refusalText(program, "Nothing to send: name a port with --port, or choose --tick or --beep.").c_str(),
            stderr);
        return kExitUsageError;
    }
    if (const std::string unreadable = settings::unreadableShapeText(setup.unreadableShape); !unreadable.empty())
        std::fprintf(stderr, "%s: %s\n", program.c_str(), unreadable.c_str());

    headless::HeadlessRunner runner(
        {system.runServices(), system.serviceManager, system.engineEvents}, setup, program,
        run::MetricsPublisher(system.files, commandLine.metrics.value_or(std::string()), OSTREL_VERSION));
    runner.setFixFitter(parts::fittedToThisMachine);
    if (const int status = runner.start(); status != 0)
        return status;
    const parts::TerminationSignals termination([&runner](int signalNumber) {
        if (signalNumber == SIGHUP) {
            runner.reopenLog();
            return;
        }
        if (parts::asksToStop(signalNumber)) {
            runner.stop(signalName(signalNumber));
            QCoreApplication::exit(0);
            return;
        }
        // A closed output is counted where it is written; saying so there would only close the loop.
        if (signalNumber != SIGPIPE)
            runner.setAsideSignal(signalName(signalNumber));
    });
    return QCoreApplication::exec();
}

}  // namespace ostrel::app
