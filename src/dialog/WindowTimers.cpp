// Window timers on Qt's timer events.
#include "dialog/WindowTimers.h"

#include "dialog/Dialog.h"

namespace ostrel::dialog {

void QtWindowTimers::set(Dialog& window, unsigned id, std::chrono::milliseconds interval) {
    window.startWindowTimer(id, interval);
}

void QtWindowTimers::kill(Dialog& window, unsigned id) { window.stopWindowTimer(id); }

}  // namespace ostrel::dialog
