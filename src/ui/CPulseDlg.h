// The main window: the control state, its settings, run control, and the
// time display that follows the pulse engine.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QIcon>

#include "check/CheckReport.h"
#include "check/LoopbackCheck.h"
#include "dialog/Dialog.h"
#include "os/PortHandle.h"
#include "os/UtcSample.h"
#include "pulse/StartTime.h"
#include "run/MetricsPublisher.h"
#include "run/PulseRun.h"
#include "settings/PulseSettings.h"
#include "timing/EngineEvent.h"
#include "timing/EngineOptions.h"
#include "timing/PulseEngine.h"
#include "ui/WindowServices.h"

namespace ostrel::ui {
class PulseLogDialog;
class WindowGlance;
}  // namespace ostrel::ui

class CPulseDlg : public ostrel::dialog::Dialog {
public:
    // The display timer: the time shown and the engine's events taken in. Ten
    // times a second: the tenths step visibly and the hundredths are the clock's
    // at each refresh; a faster display cost the desktop more than it showed.
    static constexpr unsigned ID_SECOND_TIMER = 100;
    static constexpr std::chrono::milliseconds kDisplayInterval{100};
    // The system-menu command that opens the About box.
    static constexpr unsigned IDM_SHOWABOUT = 0x0010;
    // System-menu commands with a check mark: the pulse log, and aiming the
    // completion of the pulse's leading call at its target.
    static constexpr unsigned IDM_LOGPULSES = 0x0020;
    static constexpr unsigned IDM_COMPENSATE = 0x0030;
    // The system-menu command that opens the setup report.
    static constexpr unsigned IDM_CHECKSETUP = 0x0040;
    // Runs the setup check for a port name, told the device this window's run
    // drives ("" for none) and the loopback to pulse and read back; blocks for
    // seconds, called off the GUI thread.
    using SetupCheck = std::function<ostrel::check::CheckReport(
        const std::string& portName, const std::string& runDevice, const ostrel::check::LoopbackAsked& loopback)>;
    // Opens the pulse schedule and shape dialog; greyed out while running, since
    // a new rest level would itself move the line.
    static constexpr unsigned IDM_PULSESHAPE = 0x0050;
    // Opens today's pulse log drawn as a picture; works while running.
    static constexpr unsigned IDM_PULSELOG = 0x0060;
    // Asks for a start time and a count, then starts an armed run; greyed out while running.
    static constexpr unsigned IDM_STARTAT = 0x0070;

    // Built from template 102 with no owner; the control state starts at its defaults.
    explicit CPulseDlg(const ostrel::ui::WindowServices& services);
    ~CPulseDlg() override;

    // The control state. Start/Stop reads and writes all but m_hIcon; the
    // engine gets a copy of the options, and the port while it runs.
    QIcon m_hIcon;
    // The options and the port start at the window's defaults of the settings (settings/PulseSettings).
    std::int32_t m_bTick = 0;
    std::int32_t m_bPreTrig = 0;
    ostrel::os::PortHandle m_hPort = ostrel::os::INVALID_HANDLE_VALUE;
    std::string m_strPort;
    std::int32_t m_b1PPS = 0;
    std::int32_t m_bBeep = 0;
    std::int32_t m_bLogPulses = 0;      // append every pulse to the day's CSV log
    std::int32_t m_bCompensate = 0;     // enter the leading call early by the port's own delay
    ostrel::pulse::PulseShape m_shape;  // width, line(s) and rest level of the pulses
    // When the pulses leave, kept from the settings file and saved back as read.
    std::int32_t m_bHoldUnsynchronized = 0;
    ostrel::pulse::PulseSchedule m_schedule;
    // The time message, as saved: started with the run, kept by a save.
    ostrel::message::MessageFormat m_timeMessage;
    std::uint32_t m_baud = ostrel::message::kDefaultBaud;
    std::chrono::milliseconds m_messageDelay = ostrel::message::kDefaultMessageDelay;
    ostrel::pulse::Loopback m_loopback = ostrel::pulse::Loopback::None;  // kept as saved: the file's choice
    std::chrono::milliseconds m_echoWindow{0};

    // Where "Check setup…" gets its report; without one the menu has no such entry.
    // Set before the window is created.
    void setSetupCheck(SetupCheck check) { setupCheck_ = std::move(check); }
    // Where each run writes its metrics file (--metrics); without one, nowhere.
    void setMetrics(ostrel::run::MetricsPublisher metrics) { run_.setMetrics(std::move(metrics)); }
    // See run::PulseRun::setFixFitter.
    // The schedule and shape dialog fits its refusal the same way.
    void setFixFitter(ostrel::run::PulseRun::FixFitter fit) {
        fitFix_ = fit;
        run_.setFixFitter(std::move(fit));
    }

    // Reads the values of section "Initial", each falling back to the field's current value.
    void LoadSettings();
    // Writes the values from the fields as they stand, in one replacement of the file.
    void SaveSettings();
    // The fields as the settings file holds them, and back.
    ostrel::settings::PulseSettings settingsFromFields() const;
    void setFieldsFromSettings(const ostrel::settings::PulseSettings& values);

    // Button 1004: idle -> running, or running -> idle (an armed run disarmed).
    void OnStartStop();
    // "Start at…": idle -> running, armed for the time the user gives.
    void OnStartAt();
    // Clicks on the four options: the controls take effect at once.
    void OnOptionClicked();
    // Enter and Escape do not end this window: only the close command does.
    void OnOK() override {}
    void OnCancel() override {}
    // The close command: releases the port, reads the controls, saves the
    // settings, ends the window.
    void OnClose() override;
    // Timer 100: takes in the engine's events and shows the time.
    void OnTimer(unsigned timerId);
    // The icon that stands for the window while it is dragged minimised.
    const QIcon& OnQueryDragIcon() const { return m_hIcon; }
    // The state light, the last minute drawn and the status grid; after create().
    ostrel::ui::WindowGlance& glance() const { return *glance_; }

protected:
    void DoDataExchange(ostrel::dialog::DataExchange& exchange) override;
    bool OnInitDialog() override;
    void onWindowTimer(unsigned id) override { OnTimer(id); }
    // Opens the About box for its command; passes every other command on.
    void OnSysCommand(unsigned command) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows the sample's time in control 1000.
    void ShowTime(const ostrel::os::UtcSample& sample);
    void OnPaint();
    void clearOptionsWithoutPort();
    // Ends the run, which releases the port it holds (leaving exclusive mode
    // first). Stop, the close command and the destructor all go through here.
    void releasePort();
    // Once the window is up, says that the settings file could not be read, if so.
    void reportUnreadableSettings();
    void OnPulseShape();
    // Idle -> running, through the run's door. `start`: an armed run's first
    // place, as the user typed it; `count`: pulses until it ends by itself (0: no end).
    void startRun(const std::optional<ostrel::pulse::StartTime>& start, std::uint64_t count);
    // Running -> idle; a run ended by its count says how after "Stopped" in the status line.
    void stopRun();
    // Names the chosen line(s) in the caption before the port.
    void showPulseLines();
    void appendAboutItem();
    void appendCheckItems();
    // Opens the setup report for the port named in the field.
    void showSetupCheck();
    // Opens (or brings up) today's pulse log as a picture.
    void showPulseLog();
    // The status: the light, the status line, the chart and the grid; "Stopped" while idle.
    void startStatus();
    // `why`: the end of a run that ended by itself, said after "Stopped".
    void stopStatus(const std::string& why);
    void refreshStatus(const ostrel::run::RunGlance& glance);
    // A metrics file's failure, when new, is said on standard error as well as in the notes.
    void sayNewMetricsFailure(const std::vector<ostrel::run::RunNotice>& notices);

    ostrel::ui::WindowServices services_;
    SetupCheck setupCheck_;
    std::string unreadableShape_;  // what LoadSettings could not use of the shape, for the message
    // The run from Start to Stop.
    ostrel::run::PulseRun run_;
    ostrel::run::PulseRun::FixFitter fitFix_;  // for the schedule and shape dialog
    std::string timeText_;
    std::string shownTime_;  // the text the time field holds; "" after Stop
    std::unique_ptr<ostrel::ui::WindowGlance> glance_;
    ostrel::ui::PulseLogDialog* pulseLog_ = nullptr;  // a child of the window, made when first asked for
};
