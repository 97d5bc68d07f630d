// Start/Stop: switches the window between idle and running.
#include <chrono>

#include "res/DialogTemplates.h"
#include "ui/CPulseDlg.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The caption of button 1004 is the run state: "Start" means idle. The
// captions carry their mnemonic marker, which the state leaves out.
const std::string kIdleCaption = "Start";
const std::string kStartCaption = "&Start";
const std::string kStopCaption = "&Stop";
constexpr std::chrono::milliseconds kFirstTimerInterval{0};

const std::string kOpenFailedMessage =
    "Unable to open com port. Enter a valid port or a blank port name to disable DTR timing.";
const std::string kConfigureFailedMessage = "Unable to configure the serial port";

}  // namespace

void CPulseDlg::OnStartStop() {
    if (platform::withoutMnemonic(itemText(IDC_STARTSTOP)) != kIdleCaption) {
        platform_.killTimer(*this, ID_SECOND_TIMER);
        if (m_hPort != platform::INVALID_HANDLE_VALUE) {
            platform_.closePort(m_hPort);
            m_hPort = platform::INVALID_HANDLE_VALUE;
        }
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
    platform_.setThreadPriority(platform::ThreadPriority::TimeCritical);
    platform_.setTimer(*this, ID_SECOND_TIMER, kFirstTimerInterval);
}

// Without a port there is nothing for the DTR options to drive.
void CPulseDlg::clearOptionsWithoutPort() {
    m_b1PPS = 0;
    m_bPreTrig = 0;
    updateData(false);
    enableItem(IDC_PRETRIG, false);
    enableItem(IDC_1PPS, false);
}
