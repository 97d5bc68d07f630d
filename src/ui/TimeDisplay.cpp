// The main window's display timer: the engine's events taken in, and the time shown.
#include "res/DialogTemplates.h"
#include "timing/TimeText.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;

void CPulseDlg::OnTimer(unsigned /*timerId*/) {
    timing::EngineEvent event;
    while (engine_.nextEvent(event))
        onEngineEvent(event);
    ShowTime(platform_.readUtcClock());
}

void CPulseDlg::onEngineEvent(const timing::EngineEvent& /*event*/) {}

void CPulseDlg::ShowTime(const platform::UtcSample& sample) {
    timing::formatTimeText(sample, timeText_);
    setItemText(res::IDC_TIME, timeText_);
}
