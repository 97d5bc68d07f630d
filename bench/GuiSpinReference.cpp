// The reference's timer handler: the spin loop of the GUI-thread design, as it ran.
#include "bench/GuiSpinReference.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QTimerEvent>
#include <QWidget>

#include "res/DialogTemplates.h"
#include "status/TimeText.h"

namespace ostrel::bench {
namespace {

constexpr int kNormalNice = 0;
constexpr int kLowestNice = -20;

}  // namespace

GuiSpinReference::GuiSpinReference(os::UtcClock& clock, dialog::Dialog& window, os::SerialLine& line,
                                   os::PortHandle port, os::SoundOutput& sound, Actions actions)
    : clock_(clock), window_(window), line_(line), port_(port), sound_(sound), actions_(actions) {}

GuiSpinReference::~GuiSpinReference() { stop(); }

void GuiSpinReference::start() {
    // A nonzero id means the timer is already armed, so a second start() changes nothing.
    if (timerId_ == 0)
        timerId_ = startTimer(kRearmInterval, Qt::PreciseTimer);
}

void GuiSpinReference::stop() {
    if (timerId_ != 0)
        killTimer(timerId_);
    // Zero is the "not armed" mark that start() tests, so the handler can be started again after a
    // stop.
    timerId_ = 0;
    if (spinning_)
        restoreThread();
    spinning_ = false;
}

void GuiSpinReference::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_)
        onTimer();
}

// Between x.050 and x.899 one pass shows the time and arms the timer again. From x.900 the loop
// holds the GUI thread until the next second's x.050, so no other event is handled in between.
void GuiSpinReference::onTimer() {
    os::UtcSample sample;
    for (;;) {
        sample = clock_.now();
        const int ms = sample.milliseconds();

        if (actions_.preTrigger) {
            // Readings below 950 arm the pre-trigger and the first at or past it fires. With 949,
            // 950 and 951 in turn, the first clears preDone_, the second pulses, and the third
            // finds the flag set.
            if (ms < kPreTriggerMs) {
                preDone_ = false;
            } else if (!preDone_) {
                pulseDtr();
                showTime(sample, true);
                preDone_ = true;
            }
        }

        if (actions_.pps || actions_.tick) {
            // The flag is cleared from x.050 on, so the first reading of 0 to 49 ms after the turn
            // fires, and later ones in that window do nothing.
            if (ms >= kEdgeWindowEndMs) {
                edgeDone_ = false;
            } else if (!edgeDone_) {
                if (actions_.pps) {
                    // The pulse comes before the text and the tick, so that neither painting nor
                    // sound delays the DTR edge.
                    pulseDtr();
                    showTime(sample, true);
                }
                if (actions_.tick)
                    sound_.playTick();
                edgeDone_ = true;
            }
        }

        // The only way out of the loop: 50 and 899 leave it, 900 and 49 stay in.
        if (ms >= kEdgeWindowEndMs && ms < kSpinStartWithPreTrigMs)
            break;

        // Inside the spin window: poll again at once, with nothing in between.
        if (!spinning_) {
            // Reached once per spin, because spinning_ is set just below. The pulse checks have
            // already run for this reading.
            showTime(sample, true);
            raiseThread();
            spinning_ = true;
        }
    }

    // No forced repaint here: the handler is about to return, and the event loop can paint again.
    showTime(sample, false);
    if (spinning_) {
        spinning_ = false;
        restoreThread();
    }
    // Armed again from now, as the window timer was.
    killTimer(timerId_);
    timerId_ = startTimer(kRearmInterval, Qt::PreciseTimer);
}

// DTR is low only between the two calls: the first is the edge that marks the instant.
void GuiSpinReference::pulseDtr() {
    line_.lowerDtr(port_);
    line_.raiseDtr(port_);
}

void GuiSpinReference::showTime(const os::UtcSample& sample, bool repaint) {
    // timeText_ is a member, so the same string is handed to the formatter at each call.
    status::formatTimeText(sample, timeText_);
    window_.setItemText(res::IDC_TIME, timeText_);
    // repaint() paints at once instead of waiting for the event loop, which stands still while
    // onTimer spins.
    if (repaint)
        window_.item(res::IDC_TIME)->repaint();
}

void GuiSpinReference::raiseThread() {
    ++spins_;
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // pthread_setschedparam returns an error number, 0 for success. A refusal is counted, which
    // makes spunRealTime() false from then on.
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return;
    ++refusedRaises_;
    // On Linux a thread id given to PRIO_PROCESS changes the nice value of that thread alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kLowestNice);
}

void GuiSpinReference::restoreThread() {
    sched_param param{};
    // SCHED_OTHER accepts only priority 0, which the zeroed param holds.
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNormalNice);
}

}  // namespace ostrel::bench
