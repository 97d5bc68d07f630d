// Start/Stop: switches the window between idle and running.
#include <chrono>

#include "res/DialogTemplates.h"
#include "run/RunDoor.h"
#include "status/PortFailureText.h"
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

const std::string kOpenFailedMessage =
    "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing.";
const std::string kConfigureFailedMessage = "Unable to configure the serial port";
// Every refusal of the door is mended in that dialog (or by Pre-trig, which its sentence names).
const std::string kRefusalPointer = "\nChange it under Pulse schedule and shape… in this window's menu (right-click).";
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

void CPulseDlg::stopRun(const std::string& why) {
    services_.timers.kill(*this, ID_SECOND_TIMER);
    releasePort();
    stopStatus(why);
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
    // The run's door judges the options before the port is touched; its refusal
    // keeps every field as the user left it.
    if (const auto refusal = run_.admit(settingsFromFields())) {
        services_.messages.show(*this, *refusal + kRefusalPointer);
        return;
    }
    if (m_strPort.empty()) {
        clearOptionsWithoutPort();
    } else {
        // The name goes to the device exactly as typed: no trimming, no case change.
        using Failure = run::PulseRun::PortOpening::Failure;
        const run::PulseRun::PortOpening opening = run_.openPort(m_strPort);
        if (opening.failure == Failure::Open) {
            services_.messages.show(*this, withReason(kOpenFailedMessage, opening.error));
            clearOptionsWithoutPort();
        } else if (opening.failure == Failure::AssertDtr) {
            // The options stay as they are: the port exists, it just cannot drive DTR.
            services_.messages.show(*this, withReason(kConfigureFailedMessage, opening.error));
            run_.releasePort();
        }
        m_hPort = run_.port();
    }
    // A time of day is its next occurrence from now, after any message was answered.
    std::optional<os::UtcSample> startAt;
    if (start)
        startAt = pulse::startInstant(*start, services_.run.clock.now());
    // From here the run owns the port until Stop or the close command. The door
    // was asked above: nothing it judges has changed since but what a failed
    // opening turned off, and without a port there is nothing to write a time
    // message on. Only the port's own refusal of the message's speed is left.
    ostrel::settings::PulseSettings chosen = settingsFromFields();
    if (m_hPort == os::INVALID_HANDLE_VALUE)
        chosen.timeMessage.sentences = ostrel::message::Sentences::None;
    if (const auto refusal = run_.start(chosen, startAt, count)) {
        run_.releasePort();
        m_hPort = os::INVALID_HANDLE_VALUE;
        services_.messages.show(*this, *refusal + kRefusalPointer);
        return;
    }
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

// The message's own sentence, the device and what kept it from use, then where to learn more.
std::string CPulseDlg::withReason(const std::string& message, int error) const {
    return message + '\n' + status::portFailureText(run_.devicePath(m_strPort), error) + "\n\n" + kCheckSetupPointer;
}

// Without a port there is nothing for the DTR options to drive.
void CPulseDlg::clearOptionsWithoutPort() {
    m_b1PPS = 0;
    m_bPreTrig = 0;
    updateData(false);
    enableItem(IDC_PRETRIG, false);
    enableItem(IDC_1PPS, false);
}
