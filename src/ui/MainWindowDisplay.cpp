// The main window's display timer: the run's events taken in, the status kept
// up to date, the pulse log written, and the time shown.
#include <cstdio>

#include <QWidget>

#include "pulse/PulseGrid.h"
#include "res/DialogTemplates.h"
#include "status/TimeText.h"
#include "ui/CPulseDlg.h"
#include "ui/WindowGlance.h"

using namespace ostrel;

void CPulseDlg::OnTimer(unsigned /*timerId*/) {
    const run::RunGlance glance = run_.refresh();
    if (glance.done) {
        // The run ends by itself: the port released, the log closed, the window idle,
        // saying how it ended once stopping it has told its last places.
        stopRun();
        return;
    }
    ShowTime(glance.now);
    if (glance.judged)
        refreshStatus(glance);
    sayNewMetricsFailure(glance.notices);
}

// The metrics file's failure goes to standard error too, once: the window may
// be on another desktop, and the collector's owner reads the journal.
void CPulseDlg::sayNewMetricsFailure(const std::vector<run::RunNotice>& notices) {
    for (const run::RunNotice& notice : notices)
        if (notice.topic == run::NoticeTopic::Metrics && notice.fresh)
            std::fprintf(stderr, "%s\n", notice.text.c_str());
}

// Only a changed text reaches the field: each one costs a repaint.
// On TAI or GPS time the field shows that scale's time, with its name; those
// scales have no leap second to show.
void CPulseDlg::ShowTime(const os::UtcSample& sample) {
    shownTime_.swap(timeText_);
    if (m_schedule.scale == pulse::TimeScale::Utc) {
        status::formatTimeText(sample, timeText_, run_.inLeapSecond(sample));
    } else {
        const std::int64_t ahead =
            pulse::scaleAheadOfUtcSeconds(m_schedule.scale, run_.clockState(sample).taiOffsetSeconds);
        status::formatTimeText({sample.seconds + ahead, sample.nanoseconds}, timeText_);
        timeText_ += std::string(" ") + pulse::timeScaleName(m_schedule.scale);
    }
    if (timeText_ != shownTime_)
        setItemText(res::IDC_TIME, timeText_);
}

void CPulseDlg::startStatus() { glance_->showRunning(); }

void CPulseDlg::stopStatus(const std::string& why) {
    timeText_.clear();
    glance_->showStopped(why);
}

void CPulseDlg::refreshStatus(const run::RunGlance& glance) {
    ui::GlanceState state;
    state.minute = glance.summary.minute;
    state.light = glance.light;
    state.marks = run_.minute().marks(glance.now);
    // The port's state, a port that was not opened included, is the grid's Port row.
    state.grid = glance.grid;
    for (const run::RunNotice& notice : glance.notices)
        (notice.severity == run::NoticeSeverity::Detail ? state.details : state.notes).push_back(notice.text);
    glance_->show(state);
}
