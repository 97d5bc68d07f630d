// The main window's display timer: the run's events taken in, the status kept
// up to date, the pulse log written, and the time shown.
#include <cstdio>

#include <QWidget>

#include "res/DialogTemplates.h"
#include "status/RunNoticeText.h"
#include "status/SoundStatusText.h"
#include "status/TimeText.h"
#include "timing/PulseGrid.h"
#include "ui/CPulseDlg.h"
#include "ui/WindowGlance.h"

using namespace ostrel;

namespace {

// "ended after 5 pulses": why a run with a count returned to idle.
std::string endedAfter(std::uint64_t count) {
    return "ended after " + std::to_string(count) + (count == 1 ? " pulse" : " pulses");
}

}  // namespace

void CPulseDlg::OnTimer(unsigned /*timerId*/) {
    bool countDone = false;
    const bool anyEvent = run_.takeEvents([&countDone](const timing::EngineEvent& event) {
        countDone = countDone || event.kind == timing::EngineEventKind::ScheduleDone;
    });
    if (countDone) {
        // The run ends by itself: the port released, the log closed, the window idle.
        stopRun(endedAfter(runCount_));
        return;
    }
    const os::UtcSample now = services_.run.clock.now();
    ShowTime(now);
    // The status changes with the pulses, and with the clock's state at most once a second.
    if (anyEvent || now.seconds != statusSecond_) {
        refreshStatus(now);
        statusSecond_ = now.seconds;
    }
    run_.flushLogIfDue();
    publishMetrics(false);
}

void CPulseDlg::publishMetrics(bool now) {
    if (!metrics_ || !metrics_->enabled())
        return;
    const status::RunFigures figures = run_.figures(services_.run.clock.now());
    if (now)
        metrics_->publish(figures);
    else
        metrics_->publishIfDue(figures);
    if (!metrics_->failure()) {
        metricsFailureShown_ = false;
    } else if (!metricsFailureShown_) {
        metricsFailureShown_ = true;
        std::fprintf(stderr, "%s\n", metrics_->failure()->c_str());
    }
}

// Only a changed text reaches the field: each one costs a repaint.
// On TAI or GPS time the field shows that scale's time, with its name; those
// scales have no leap second to show.
void CPulseDlg::ShowTime(const os::UtcSample& sample) {
    shownTime_.swap(timeText_);
    if (m_schedule.scale == timing::TimeScale::Utc) {
        status::formatTimeText(sample, timeText_, run_.inLeapSecond(sample));
    } else {
        const std::int64_t ahead =
            timing::scaleAheadOfUtcSeconds(m_schedule.scale, run_.clockState(sample).taiOffsetSeconds);
        status::formatTimeText({sample.seconds + ahead, sample.nanoseconds}, timeText_);
        timeText_ += std::string(" ") + timing::timeScaleName(m_schedule.scale);
    }
    if (timeText_ != shownTime_)
        setItemText(res::IDC_TIME, timeText_);
}

void CPulseDlg::startStatus() {
    statusSecond_ = 0;
    runPort_ = m_hPort == os::INVALID_HANDLE_VALUE ? std::string() : m_strPort;
    glance_->showRunning();
}

void CPulseDlg::stopStatus(const std::string& why) {
    timeText_.clear();
    glance_->showStopped(why);
}

void CPulseDlg::refreshStatus(const os::UtcSample& now) {
    ui::GlanceState state;
    state.minute = run_.minute().summary(now);
    state.light = run_.light(now);
    state.marks = run_.minute().marks(now);
    // The port's state, a port that was not opened included, is the grid's Port row.
    state.grid = run_.statusGrid(now, runPort_);
    if (const std::string problem = run_.soundProblem(); !problem.empty())
        state.notes.push_back(status::noSoundLine(problem));
    if (run_.log() && run_.log()->failure())
        state.notes.push_back(*run_.log()->failure());  // it says "pulse log stopped: " itself
    if (run_.droppedEvents() > 0)
        state.notes.push_back(std::to_string(run_.droppedEvents()) + " events not shown (the window fell behind)");
    // The sound's line is news only when sounds came late or were lost.
    const os::SoundReport sound = run_.soundReport();
    if (const std::string line = status::soundLine(sound); !line.empty())
        (sound.late > 0 || sound.lost > 0 ? state.notes : state.details).push_back(line);
    glance_->show(state);
}
