// The main window: the control state, its settings, run control and the
// second-boundary scheduler that the window's timer drives.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include <QIcon>

#include "platform/Dialog.h"
#include "platform/Platform.h"
#include "platform/PortHandle.h"
#include "platform/UtcSample.h"

class CPulseDlg : public ostrel::platform::Dialog {
public:
    static constexpr unsigned ID_SECOND_TIMER = 100;
    // The system-menu command that opens the About box.
    static constexpr unsigned IDM_SHOWABOUT = 0x0010;

    // Built from template 102 with no owner; the control state starts at its defaults.
    explicit CPulseDlg(ostrel::platform::Platform& platform);
    ~CPulseDlg() override;

    // The control state. Start/Stop and the scheduler read and write all but m_hIcon.
    QIcon m_hIcon;
    std::int32_t m_bTick = 1;
    std::int32_t m_bPreTrig = 0;
    ostrel::platform::PortHandle m_hPort = ostrel::platform::INVALID_HANDLE_VALUE;
    std::string m_strPort = "COM4";
    std::int32_t m_b1PPS = 0;
    std::int32_t m_bBeep = 0;

    // Reads the five values of section "Initial", each falling back to the field's current value.
    void LoadSettings();
    // Writes the five values from the fields as they stand, in one replacement of the file.
    void SaveSettings();

    // Button 1004: idle -> running, or running -> idle.
    void OnStartStop();
    // Clicks on the four options: the controls take effect at once.
    void OnOptionClicked();
    // Enter and Escape do not end this window: only the close command does.
    void OnOK() override {}
    void OnCancel() override {}
    // The close command: releases the port, reads the controls, saves the
    // settings, ends the window.
    void OnClose() override;
    // Timer 100: the second-boundary scheduler.
    void OnTimer(unsigned timerId);
    // The icon that stands for the window while it is dragged minimised.
    const QIcon& OnQueryDragIcon() const { return m_hIcon; }

protected:
    void DoDataExchange(ostrel::platform::DataExchange& exchange) override;
    bool OnInitDialog() override;
    void onWindowTimer(unsigned id) override { OnTimer(id); }
    // Opens the About box for its command; passes every other command on.
    void OnSysCommand(unsigned command) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // One low-going pulse on DTR of the open port.
    void PulseDtr(ostrel::platform::PortHandle port);
    // Shows the sample's time in control 1000; `repaint` paints it at once.
    void ShowTime(const ostrel::platform::UtcSample& sample, bool repaint);
    void OnPaint();
    void clearOptionsWithoutPort();
    void appendAboutItem();

    ostrel::platform::Platform& platform_;
};
