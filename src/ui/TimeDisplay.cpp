// The main window's display timer: the run's events taken in, the status area
// kept up to date, the pulse log written, and the time shown.
#include <QWidget>

#include "res/DialogTemplates.h"
#include "timing/SoundStatusText.h"
#include "timing/StatusText.h"
#include "timing/TimeText.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;

void CPulseDlg::OnTimer(unsigned /*timerId*/) {
    const bool anyEvent = run_.takeEvents();
    const os::UtcSample now = services_.run.clock.now();
    ShowTime(now);
    // The status changes with the pulses, and with the clock's state at most once a second.
    if (anyEvent || now.seconds != statusSecond_) {
        refreshStatus(now);
        statusSecond_ = now.seconds;
    }
    run_.flushLogIfDue();
}

void CPulseDlg::ShowTime(const os::UtcSample& sample) {
    timing::formatTimeText(sample, timeText_, run_.inLeapSecond(sample));
    setItemText(res::IDC_TIME, timeText_);
}

void CPulseDlg::startStatus() { statusSecond_ = 0; }

void CPulseDlg::stopStatus() {
    setItemText(res::IDC_STATUS, "");
    item(res::IDC_STATUS)->setToolTip({});
}

void CPulseDlg::refreshStatus(const os::UtcSample& now) {
    const os::KernelClockState& clock = run_.clockState(now);
    const timing::StatusText status =
        timing::statusText(run_.health().snapshot(now), clock, run_.priorityGrant(), run_.noticeLines());
    std::vector<std::string> lines = status.lines;
    if (run_.log() && run_.log()->failure())
        lines.push_back(*run_.log()->failure());  // it says "pulse log stopped: " itself
    if (run_.droppedEvents() > 0)
        lines.push_back(std::to_string(run_.droppedEvents()) + " events not shown (the window fell behind)");
    if (const std::string sound = timing::soundLine(run_.soundReport()); !sound.empty())
        lines.push_back(sound);
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    setItemText(res::IDC_STATUS, text);
    item(res::IDC_STATUS)->setToolTip(QString::fromStdString(status.pulsesToolTip));
}
