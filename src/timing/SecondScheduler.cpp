// The second-boundary scheduler: the main window's timer handler, which spins
// on the clock around each turn of the second and fires the DTR pulses, the
// beep and the tick.
#include "timing/SecondScheduler.h"

#include <chrono>
#include <string>

#include "res/DialogTemplates.h"
#include "timing/TimeText.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;
using platform::INVALID_HANDLE_VALUE;

namespace {

constexpr int kPreTriggerMs = 950;           // the pre-trigger pulse
constexpr int kEdgeWindowEndMs = 50;         // last millisecond + 1 of the second-edge window
constexpr int kSpinStartMs = 950;            // spin window start, pre-trigger off
constexpr int kSpinStartWithPreTrigMs = 900; // spin window start, pre-trigger on
constexpr std::chrono::milliseconds kRearmInterval{5};
constexpr unsigned kBeepFrequencyHz = 2000;
constexpr std::chrono::milliseconds kBeepDuration{3};

bool s_bSpinning = false;
bool s_bEdgeDone = false;
bool s_bPreDone = false;
std::string s_strTime;

}  // namespace

timing::SchedulerLatches timing::schedulerLatches() { return {s_bSpinning, s_bEdgeDone, s_bPreDone}; }

void CPulseDlg::OnTimer(unsigned /*timerId*/) {
    platform::UtcSample sample;
    for (;;) {
        sample = platform_.readUtcClock();
        const int ms = sample.milliseconds();

        if (m_bPreTrig) {
            if (ms < kPreTriggerMs) {
                s_bPreDone = false;
            } else if (!s_bPreDone) {
                if (m_hPort != INVALID_HANDLE_VALUE) {
                    PulseDtr(m_hPort);
                    ShowTime(sample, true);
                }
                s_bPreDone = true;
            }
        }

        if (m_bBeep || m_bTick || m_b1PPS) {
            if (ms >= kEdgeWindowEndMs) {
                s_bEdgeDone = false;
            } else if (!s_bEdgeDone) {
                if (m_b1PPS && m_hPort != INVALID_HANDLE_VALUE) {
                    PulseDtr(m_hPort);
                    ShowTime(sample, true);
                }
                if (m_bBeep)
                    platform_.beep(kBeepFrequencyHz, kBeepDuration);
                if (m_bTick)
                    platform_.playTick();
                s_bEdgeDone = true;
            }
        }

        const int spinStart = m_bPreTrig ? kSpinStartWithPreTrigMs : kSpinStartMs;
        if (ms >= kEdgeWindowEndMs && ms < spinStart)
            break;

        // Inside the spin window: poll again at once, with nothing in between.
        if (!s_bSpinning) {
            ShowTime(sample, true);
            platform_.setThreadPriority(platform::ThreadPriority::TimeCritical);
            s_bSpinning = true;
        }
    }

    ShowTime(sample, false);
    if (s_bSpinning) {
        s_bSpinning = false;
        platform_.setThreadPriority(platform::ThreadPriority::Normal);
    }
    platform_.setTimer(*this, ID_SECOND_TIMER, kRearmInterval);
}

// DTR is low only between the two calls: the first is the edge that marks the instant.
void CPulseDlg::PulseDtr(platform::PortHandle port) {
    platform_.setDtr(port, false);
    platform_.setDtr(port, true);
}

void CPulseDlg::ShowTime(const platform::UtcSample& sample, bool repaint) {
    timing::formatTimeText(sample, s_strTime);
    setItemText(res::IDC_TIME, s_strTime);
    if (repaint)
        platform_.forceRepaint(*item(res::IDC_TIME));
}
