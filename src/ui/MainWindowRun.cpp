// Start/Stop: switches the window between idle and running.
#include <chrono>

#include "res/DialogTemplates.h"
#include "run/RunStart.h"
#include "ui/CPulseDlg.h"
#include "ui/StartAtDialog.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The caption of button 1004 decides what a click does: "Start" (exactly, case
// and all) means idle, any other caption running. That is the window's own rule
// and is kept; everything else asks the run (run_.running()). The captions carry
// their mnemonic marker, which the comparison leaves out.
const std::string kIdleCaption = "Start";
const std::string kStartCaption = "&Start";
const std::string kStopCaption = "&Stop";

// After a refusal of the door's, which is mended in that dialog (or by Pre-trig, which its sentence names).
const std::string kRefusalPointer = "\nChange it under Pulse schedule and shape… in this window's menu (right-click).";
// After a failed port's words (run::PortRefusal::message).
const std::string kCheckSetupPointer = "Check setup… in this window's menu (right-click) says why and what fixes it.";

}  // namespace

void CPulseDlg::OnStartStop() {
    if (dialog::withoutMnemonic(itemText(IDC_STARTSTOP)) != kIdleCaption)
        stopRun();
    else
        startRun(std::nullopt, 0);
}

// Only from idle, however the command arrives: an armed run is a run of its own.
void CPulseDlg::OnStartAt() {
    if (run_.running())
        return;
    ui::StartAtDialog dialog(this, [this] { return services_.run.clock.now(); });
    if (dialog.exec() == QDialog::Accepted && !run_.running())
        startRun(dialog.start(), dialog.count());
}

void CPulseDlg::stopRun() {
    services_.timers.kill(*this, ID_SECOND_TIMER);
    releasePort();
    // A run that ended by its count says how: "ended after 3 pulses".
    const std::optional<run::RunEnd>& end = run_.countedEnd();
    stopStatus(end ? end->words() : std::string());
    setItemText(IDC_STARTSTOP, kStartCaption);
    setItemText(IDC_TIME, "");
    enableItem(IDC_PRETRIG, true);
    enableItem(IDC_1PPS, true);
    enableItem(IDC_PORT, true);
    enableSystemMenuItem(IDM_PULSESHAPE, true);
    enableSystemMenuItem(IDM_STARTAT, true);
}

void CPulseDlg::startRun(const std::optional<pulse::StartTime>& start, std::uint64_t count) {
    updateData(true);
    // The run judges the options before the port is touched (a refusal keeps
    // every field as the user left it), opens the port, and goes on with tick and
    // beep only when it fails. The failure is shown while the port is still held.
    run::StartRequest request{settingsFromFields(), start, count, true};
    const run::StartOutcome outcome = run_.begin(request, [this](const run::PortRefusal& refusal) {
        services_.messages.show(*this, refusal.message() + "\n\n" + kCheckSetupPointer);
    });
    if (outcome.lineOptionsOff)
        clearOptionsWithoutPort();
    if (!outcome.started()) {
        const bool door = outcome.stopped == run::StartOutcome::Stop::Door;
        services_.messages.show(*this, outcome.refusal + (door ? kRefusalPointer : ""));
        return;
    }
    // From here the run owns the port until Stop or the close command.
    m_hPort = run_.port();
    setItemText(IDC_STARTSTOP, kStopCaption);
    enableItem(IDC_PORT, false);
    enableSystemMenuItem(IDM_PULSESHAPE, false);
    enableSystemMenuItem(IDM_STARTAT, false);
    startStatus();
    services_.timers.set(*this, ID_SECOND_TIMER, kDisplayInterval);
}

// A port left exclusive would refuse its next user.
void CPulseDlg::releasePort() {
    run_.stop();
    sayNewMetricsFailure(run_.closingNotices());
    m_hPort = os::INVALID_HANDLE_VALUE;
}

// Without a port there is nothing for the DTR options to drive.
void CPulseDlg::clearOptionsWithoutPort() {
    m_b1PPS = 0;
    m_bPreTrig = 0;
    updateData(false);
    enableItem(IDC_PRETRIG, false);
    enableItem(IDC_1PPS, false);
}
