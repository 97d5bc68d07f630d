// The close command for a termination signal, run from the window's own event loop.
#include "app/CloseOnTermination.h"

#include <signal.h>

#include <chrono>

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QTimer>

#include "parts/EntryPointParts.h"
#include "ui/CPulseDlg.h"

namespace ostrel::app {
namespace {

// How soon to look again whether the box's loop has returned; it returns at once
// after its cancel, so this only keeps a loop that will not end from spinning.
constexpr std::chrono::milliseconds kRecheckInterval{20};

int currentLoopLevel() { return QThread::currentThread()->loopLevel(); }

}  // namespace

CloseOnTermination::CloseOnTermination(CPulseDlg& window) : window_(window), windowLoopLevel_(currentLoopLevel() + 1) {}

void CloseOnTermination::operator()(int signalNumber) const {
    // A hang-up is the end of the session the window was shown in.
    if (parts::asksToStop(signalNumber) || signalNumber == SIGHUP)
        closeOnceOnTop(window_, windowLoopLevel_);
}

void CloseOnTermination::closeOnceOnTop(CPulseDlg& window, int windowLoopLevel) {
    if (currentLoopLevel() <= windowLoopLevel) {
        window.OnClose();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != &window) {
        if (auto* box = qobject_cast<QDialog*>(modal))
            box->reject();
        else
            modal->close();
    }
    QTimer::singleShot(kRecheckInterval, &window,
                       [&window, windowLoopLevel] { closeOnceOnTop(window, windowLoopLevel); });
}

}  // namespace ostrel::app
