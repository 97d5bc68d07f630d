// Start/Stop: switches the window between idle and running.
#include <chrono>

#include "res/DialogTemplates.h"
#include "ui/CPulseDlg.h"
#include "run/PortFailureText.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The caption of button 1004 is the run state: "Start" means idle. The
// captions carry their mnemonic marker, which the state leaves out.
const std::string kIdleCaption = "Start";
const std::string kStartCaption = "&Start";
const std::string kStopCaption = "&Stop";

const std::string kOpenFailedMessage =
    "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing.";
const std::string kConfigureFailedMessage = "Unable to configure the serial port";
const std::string kCheckSetupPointer =
    "Check setup… in this window's menu (right-click) says why and what fixes it.";

}  // namespace

void CPulseDlg::OnStartStop() {
    if (dialog::withoutMnemonic(itemText(IDC_STARTSTOP)) != kIdleCaption) {
        services_.timers.kill(*this, ID_SECOND_TIMER);
        releasePort();
        stopStatus();
        setItemText(IDC_STARTSTOP, kStartCaption);
        setItemText(IDC_TIME, "");
        enableItem(IDC_PRETRIG, true);
        enableItem(IDC_1PPS, true);
        enableItem(IDC_PORT, true);
        return;
    }

    updateData(true);
    portAbsence_.reset();
    if (m_strPort.empty()) {
        portAbsence_ = run::PortAbsence{};
        clearOptionsWithoutPort();
    } else {
        // The name goes to the device exactly as typed: no trimming, no case change.
        const os::PortOpenResult opened = services_.run.line.open(m_strPort);
        m_hPort = opened.handle;
        if (m_hPort == os::INVALID_HANDLE_VALUE) {
            services_.messages.show(*this, withReason(kOpenFailedMessage, opened.error));
            portAbsence_ = portAbsence(run::PortAbsence::Cause::NotOpened, opened.error);
            clearOptionsWithoutPort();
        } else if (const int error = services_.run.line.raiseDtr(m_hPort); error != 0) {
            // The options stay as they are: the port exists, it just cannot drive DTR.
            services_.messages.show(*this, withReason(kConfigureFailedMessage, error));
            portAbsence_ = portAbsence(run::PortAbsence::Cause::NotConfigured, error);
            releasePort();
        }
    }
    setItemText(IDC_STARTSTOP, kStopCaption);
    enableItem(IDC_PORT, false);
    // From here the engine owns the port until Stop or the close command.
    engine_.start(engineOptions(), m_hPort, m_strPort);
    startStatus();
    services_.timers.set(*this, ID_SECOND_TIMER, kDisplayInterval);
}

timing::EngineOptions CPulseDlg::engineOptions() const {
    timing::EngineOptions options;
    options.pps = m_b1PPS != 0;
    options.preTrigger = m_bPreTrig != 0;
    options.tick = m_bTick != 0;
    options.beep = m_bBeep != 0;
    options.compensate = m_bCompensate != 0;
    return options;
}

// Leaves exclusive mode and closes: a port left exclusive would refuse its next
// user. A running engine hands back the port it holds first, which after a loss
// and return is not the one it was given.
void CPulseDlg::releasePort() {
    if (engine_.running())
        m_hPort = engine_.stop();
    if (m_hPort == os::INVALID_HANDLE_VALUE)
        return;
    services_.run.line.close(m_hPort);
    m_hPort = os::INVALID_HANDLE_VALUE;
}

// The message's own sentence, the device and what kept it from use, then where to learn more.
std::string CPulseDlg::withReason(const std::string& message, int error) const {
    return message + '\n' + run::portFailureText(services_.run.line.devicePath(m_strPort), error) + "\n\n" +
           kCheckSetupPointer;
}

run::PortAbsence CPulseDlg::portAbsence(run::PortAbsence::Cause cause, int error) const {
    return {cause, services_.run.line.devicePath(m_strPort), error};
}

// Without a port there is nothing for the DTR options to drive.
void CPulseDlg::clearOptionsWithoutPort() {
    m_b1PPS = 0;
    m_bPreTrig = 0;
    updateData(false);
    enableItem(IDC_PRETRIG, false);
    enableItem(IDC_1PPS, false);
}
