// The main window's display timer: the engine's events taken in, the status
// area kept up to date, the pulse log fed, and the time shown.
#include <QWidget>

#include "res/DialogTemplates.h"
#include "timing/PulseLogLine.h"
#include "run/RunNoticeText.h"
#include "timing/StatusText.h"
#include "timing/TimeText.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;
using os::KernelClockState;

namespace {

bool isLastSecondOfDay(const os::UtcSample& sample) {
    return sample.hour() == 23 && sample.minute() == 59 && sample.second() == 59;
}

}  // namespace

void CPulseDlg::OnTimer(unsigned /*timerId*/) {
    timing::EngineEvent event;
    bool anyEvent = false;
    while (engine_.nextEvent(event)) {
        onEngineEvent(event);
        anyEvent = true;
    }
    const os::UtcSample now = services_.run.clock.now();
    ShowTime(now);
    // The status changes with the pulses, and with the clock's state at most once a second.
    if (anyEvent || now.seconds != statusSecond_) {
        refreshStatus(now);
        statusSecond_ = now.seconds;
    }
    if (log_)
        log_->flushIfDue(os::PulseLog::Clock::now());
}

void CPulseDlg::onEngineEvent(const timing::EngineEvent& event) {
    health_.record(event);
    if (log_)
        log_->append(event.target, timing::pulseLogLine(event, m_bCompensate != 0));
}

void CPulseDlg::ShowTime(const os::UtcSample& sample) {
    timing::formatTimeText(sample, timeText_, inLeapSecond(sample));
    setItemText(res::IDC_TIME, timeText_);
}

// The kernel is asked only within 23:59:59 of a day whose leap second it has
// announced: that is when the second reading of 23:59:59 is 23:59:60.
bool CPulseDlg::inLeapSecond(const os::UtcSample& sample) {
    if (!clockState_ || clockState_->leap == KernelClockState::Leap::None ||
        clockState_->leap == KernelClockState::Leap::DeleteArmed || !isLastSecondOfDay(sample))
        return false;
    clockState_ = services_.run.kernelClock.read();
    return clockState_->leap == KernelClockState::Leap::InProgress;
}

void CPulseDlg::startStatus() {
    health_ = timing::PulseHealth(m_bCompensate != 0);
    clockState_.reset();
    clockStateSecond_ = 0;
    statusSecond_ = 0;
    if (m_bLogPulses)
        openPulseLog();
}

void CPulseDlg::stopStatus() {
    log_.reset();
    portAbsence_.reset();
    setItemText(res::IDC_STATUS, "");
    item(res::IDC_STATUS)->setToolTip({});
}

void CPulseDlg::openPulseLog() {
    log_ = services_.run.pulseLogs.create(timing::kPulseLogHeader);
}

// The kernel's clock state is read at most once a second, on this thread.
void CPulseDlg::refreshStatus(const os::UtcSample& now) {
    if (!clockState_ || now.seconds != clockStateSecond_) {
        clockState_ = services_.run.kernelClock.read();
        clockStateSecond_ = now.seconds;
    }
    std::vector<std::string> notices;
    if (portAbsence_)
        notices.push_back(run::noPortLine(*portAbsence_));
    if (m_bTick != 0 || m_bBeep != 0) {
        if (const std::string problem = services_.run.engine.sound.problem(); !problem.empty())
            notices.push_back(run::noSoundLine(problem));
    }
    const timing::StatusText status =
        timing::statusText(health_.snapshot(now), clockState_, engine_.priorityGrant(), std::move(notices));
    std::vector<std::string> lines = status.lines;
    if (log_ && log_->failure())
        lines.push_back(run::pulseLogStoppedLine(*log_->failure()));
    if (engine_.droppedEvents() > 0)
        lines.push_back(std::to_string(engine_.droppedEvents()) + " events not shown (the window fell behind)");
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    setItemText(res::IDC_STATUS, text);
    item(res::IDC_STATUS)->setToolTip(QString::fromStdString(status.pulsesToolTip));
}
