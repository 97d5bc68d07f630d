// The design the pulse engine replaced, kept as the benchmark's reference: the
// window's 5 ms timer on the GUI thread, which spins on the clock from x.900
// to x+1.050 at SCHED_FIFO and pulses DTR at x.950 and at the turn, then
// plays the tick, all on the thread that also paints the window.
#pragma once

#include <chrono>
#include <string>

#include <QObject>

#include "dialog/Dialog.h"
#include "os/SerialLine.h"
#include "os/SoundOutput.h"
#include "os/UtcClock.h"

class QTimerEvent;

namespace ostrel::bench {

class GuiSpinReference : public QObject {
public:
    static constexpr int kPreTriggerMs = 950;            // the pre-trigger pulse
    static constexpr int kEdgeWindowEndMs = 50;          // last millisecond + 1 of the second-edge window
    static constexpr int kSpinStartWithPreTrigMs = 900;  // spin window start with the pre-trigger on
    static constexpr std::chrono::milliseconds kRearmInterval{5};

    struct Actions {
        bool pps = true;
        bool preTrigger = true;
        bool tick = true;
    };

    // Runs on the calling (GUI) thread, showing the time in `window`'s time
    // control and pulsing `port` on `line`.
    GuiSpinReference(os::UtcClock& clock, dialog::Dialog& window, os::SerialLine& line, os::PortHandle port,
                     os::SoundOutput& sound, Actions actions);
    ~GuiSpinReference() override;

    void start();
    void stop();

    // Whether every spin so far ran under SCHED_FIFO (false when one was refused).
    bool spunRealTime() const { return spins_ > 0 && refusedRaises_ == 0; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void onTimer();
    void pulseDtr();
    void showTime(const os::UtcSample& sample, bool repaint);
    void raiseThread();    // SCHED_FIFO at the highest priority, else nice -20
    void restoreThread();  // SCHED_OTHER, nice 0

    os::UtcClock& clock_;
    dialog::Dialog& window_;
    os::SerialLine& line_;
    os::PortHandle port_;
    os::SoundOutput& sound_;
    Actions actions_;
    int timerId_ = 0;
    bool spinning_ = false;
    bool edgeDone_ = false;
    bool preDone_ = false;
    long spins_ = 0;
    long refusedRaises_ = 0;
    std::string timeText_;
};

}  // namespace ostrel::bench
