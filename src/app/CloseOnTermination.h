// A termination signal ends the main window as its close command does.
#pragma once

class CPulseDlg;

namespace ostrel::app {

// Runs the window's close command (the port released, the settings saved, the window
// ended) from the window's own event loop. A message box or the About box open over
// the window is cancelled first, and the command waits until its loop has returned,
// so that the code that opened the box finishes before the window ends.
class CloseOnTermination {
public:
    // To be made just before the window's modal loop starts, on its thread.
    explicit CloseOnTermination(CPulseDlg& window);

    // Closes for a signal that asks to stop and for SIGHUP; any other signal is set aside.
    void operator()(int signalNumber) const;

private:
    static void closeOnceOnTop(CPulseDlg& window, int windowLoopLevel);

    CPulseDlg& window_;
    int windowLoopLevel_;
};

}  // namespace ostrel::app
