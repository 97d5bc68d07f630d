// The program's entry: the application object runs the main window and the process ends with it.
#include "app/CPulseApp.h"
#include "platform/linux/TerminationSignals.h"

int main(int argc, char** argv) {
    // Before QApplication starts any thread, so that every thread inherits the blocked
    // termination signals and they reach the program only through its event loop.
    ostrel::platform::linux_signals::blockTerminationSignals();
    CPulseApp application(argc, argv);
    application.InitInstance();
    return 0;
}
