// Start-up and shutdown of the application.
#include "app/CPulseApp.h"

#include "app/CloseOnTermination.h"
#include "app/HelpCommand.h"
#include "app/MachineSetupCheck.h"
#include "platform/SettingsStore.h"
#include "platform/linux/TerminationSignals.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;

CPulseApp::CPulseApp(int& argc, char** argv)
    : qtApplication_(argc, argv),
      applicationName_(QCoreApplication::applicationName().toStdString()),
      // One settings file per user, named after the executable.
      platform_(std::make_unique<platform::LinuxPlatform>(
          applicationName_,
          std::make_unique<platform::SettingsStore>(platform::SettingsStore::defaultFilePath(applicationName_)))) {
    QApplication::setApplicationVersion(QStringLiteral(OSTREL_VERSION));
    platform::Dialog::setHelpHandler(app::HelpCommand(
        *platform_, app::HelpCommand::helpFileBesideExecutable(
                        QCoreApplication::applicationDirPath().toStdString(), applicationName_)));
}

CPulseApp::~CPulseApp() { platform::Dialog::setHelpHandler({}); }

bool CPulseApp::InitInstance() {
    CPulseDlg dialog(*platform_);
    dialog.setSetupCheck(app::checkThisMachine);
    // SIGTERM, SIGINT and SIGHUP are the close command: the port is released and the settings saved.
    const platform::linux_signals::TerminationSignals termination{app::CloseOnTermination(dialog)};
    dialog.runModal();
    return false;
}
