// Start/Stop: switches the window between idle and running.
#include <chrono>

#include "res/DialogTemplates.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The caption of button 1004 is the run state: "Start" means idle.
const std::string kStartCaption = "Start";
const std::string kStopCaption = "Stop";

const std::string kOpenFailedMessage =
    "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing.";
const std::string kConfigureFailedMessage = "Unable to configure the serial port";

}  // namespace

void CPulseDlg::OnStartStop() {
    if (itemText(IDC_STARTSTOP) != kStartCaption) {
        platform_.killTimer(*this, ID_SECOND_TIMER);
        stopEngineAndReleasePort();
        stopStatus();
        setItemText(IDC_STARTSTOP, kStartCaption);
        setItemText(IDC_TIME, "");
        enableItem(IDC_PRETRIG, true);
        enableItem(IDC_1PPS, true);
        enableItem(IDC_PORT, true);
        return;
    }

    updateData(true);
    if (m_strPort.empty()) {
        clearOptionsWithoutPort();
    } else {
        // The name goes to the device exactly as typed: no trimming, no case change.
        m_hPort = platform_.openPort(m_strPort);
        if (m_hPort == platform::INVALID_HANDLE_VALUE) {
            platform_.messageBox(*this, kOpenFailedMessage);
            clearOptionsWithoutPort();
        } else if (!platform_.setDtr(m_hPort, true)) {
            // The options stay as they are: the port exists, it just cannot drive DTR.
            platform_.messageBox(*this, kConfigureFailedMessage);
            platform_.closePort(m_hPort);
            m_hPort = platform::INVALID_HANDLE_VALUE;
        }
    }
    setItemText(IDC_STARTSTOP, kStopCaption);
    enableItem(IDC_PORT, false);
    // From here the engine owns the port until Stop or the close command.
    engine_.start(engineOptions(), m_hPort, m_strPort);
    startStatus();
    platform_.setTimer(*this, ID_SECOND_TIMER, kDisplayInterval);
}

// The engine hands back the port it holds, which after a loss and return is
// not the one it was given.
void CPulseDlg::stopEngineAndReleasePort() {
    if (engine_.running())
        m_hPort = engine_.stop();
    if (m_hPort != platform::INVALID_HANDLE_VALUE) {
        platform_.closePort(m_hPort);
        m_hPort = platform::INVALID_HANDLE_VALUE;
    }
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

// Without a port there is nothing for the DTR options to drive.
void CPulseDlg::clearOptionsWithoutPort() {
    m_b1PPS = 0;
    m_bPreTrig = 0;
    updateData(false);
    enableItem(IDC_PRETRIG, false);
    enableItem(IDC_1PPS, false);
}
