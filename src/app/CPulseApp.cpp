// Start-up and shutdown of the application.
#include "app/CPulseApp.h"

#include "app/CloseOnTermination.h"
#include "app/HelpCommand.h"
#include "parts/EntryPointParts.h"
#include "parts/MachineSetupCheck.h"
#include "settings/SettingsStore.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;

// Members are made in the order the class declares them, not the order written here: the name can
// be read only once the QApplication exists, and the settings take system_.files. Qt keeps the
// reference to argc, so it must outlive this object.
CPulseApp::CPulseApp(int& argc, char** argv)
    : qtApplication_(argc, argv),
      applicationName_(QCoreApplication::applicationName().toStdString()),
      // One settings file per user, named after the executable.
      system_(applicationName_),
      settings_(settings::SettingsStore::defaultFilePath(applicationName_), system_.files),
      messages_(applicationName_),
      guide_(applicationName_ + " help") {
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    dialog::Dialog::setHelpHandler(app::HelpCommand(
        guide_, messages_, app::HelpCommand::userGuideFor(QCoreApplication::applicationDirPath().toStdString())));
}

// Runs before the members are destroyed, so the static handler is gone before the guide and
// message boxes it uses.
CPulseApp::~CPulseApp() { dialog::Dialog::setHelpHandler({}); }

bool CPulseApp::InitInstance() {
    CPulseDlg dialog(
        ui::WindowServices{system_.runServices(), settings_, system_.ports, messages_, timers_, system_.files});
    dialog.setSetupCheck(
        [](const std::string& port, const std::string& runDevice, const check::LoopbackAsked& loopback) {
            return parts::checkThisMachine(port, runDevice, loopback);
        });
    dialog.setMetrics(run::MetricsPublisher(system_.files, metricsFile_, OSTREL_VERSION));
    dialog.setFixFitter(parts::fittedToThisMachine);
    // SIGTERM, SIGINT and SIGHUP are the close command: the port is released and the settings saved.
    const parts::TerminationSignals termination{app::CloseOnTermination(dialog)};
    // Blocks until the window ends. The signal handling above was declared after the dialog and so
    // is torn down first, while the window it refers to still exists.
    dialog.runModal();
    return false;
}
