// The main window's display timer: the engine's events taken in, the status
// kept up to date, the pulse log fed, and the time shown.
#include <QWidget>

#include "res/DialogTemplates.h"
#include "timing/PulseLight.h"
#include "timing/PulseLogLine.h"
#include "timing/StatusGrid.h"
#include "timing/TimeText.h"
#include "ui/CPulseDlg.h"
#include "ui/WindowGlance.h"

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
    minute_.record(event);
    if (log_)
        log_->append(event.target, timing::pulseLogLine(event, m_bCompensate != 0));
}

// Only a changed text reaches the field: each one costs a repaint.
void CPulseDlg::ShowTime(const os::UtcSample& sample) {
    shownTime_.swap(timeText_);
    timing::formatTimeText(sample, timeText_, inLeapSecond(sample));
    if (timeText_ != shownTime_)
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
    minute_ = timing::PulseMinute(m_bCompensate != 0);
    runPort_ = m_hPort == os::INVALID_HANDLE_VALUE ? std::string() : m_strPort;
    clockState_.reset();
    clockStateSecond_ = 0;
    statusSecond_ = 0;
    if (m_bLogPulses)
        openPulseLog();
    glance_->showRunning();
}

void CPulseDlg::stopStatus() {
    log_.reset();
    timeText_.clear();
    glance_->showStopped();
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
    const timing::PulseHealthSnapshot health = health_.snapshot(now);
    const std::optional<os::PriorityGrant> priority = engine_.priorityGrant();
    ui::GlanceState state;
    state.minute = minute_.summary(now);
    state.light = timing::pulseLight(health, state.minute, clockState_, priority);
    state.marks = minute_.marks(now);
    state.grid = timing::statusGrid(health, state.minute, clockState_, priority, runPort_);
    if (log_ && log_->failure())
        state.notes.push_back("pulse log stopped: " + *log_->failure());
    if (engine_.droppedEvents() > 0)
        state.notes.push_back(std::to_string(engine_.droppedEvents()) + " events not shown (the window fell behind)");
    glance_->show(state);
}
