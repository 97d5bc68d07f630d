// Loads and saves the main window's settings through the one description of section "Initial".
#include <QMetaObject>

#include "res/DialogTemplates.h"
#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"
#include "ui/CPulseDlg.h"
#include "ui/PulseShapeDialog.h"

using ostrel::settings::PulseSettings;

PulseSettings CPulseDlg::settingsFromFields() const {
    return {m_strPort,      m_b1PPS,       m_bTick,
            m_bBeep,        m_bPreTrig,    m_bLogPulses,
            m_bCompensate,  m_shape,       m_bHoldUnsynchronized,
            m_schedule,     m_timeMessage, m_baud,
            m_messageDelay, m_loopback,    m_echoWindow};
}

// Each switch as on or off, as the headless run takes it: a check box shows no
// third state for a stored 2, and SaveSettings keeps the file's "5" or "true".
void CPulseDlg::setFieldsFromSettings(const PulseSettings& read) {
    const PulseSettings values = ostrel::settings::switchesOnOrOff(read);
    m_strPort = values.port;
    m_b1PPS = values.pps;
    m_bTick = values.tick;
    m_bBeep = values.beep;
    m_bPreTrig = values.preTrigger;
    m_bLogPulses = values.logPulses;
    m_bCompensate = values.compensate;
    m_shape = values.shape;
    m_bHoldUnsynchronized = values.holdUnsynchronized;
    m_schedule = values.schedule;
    m_timeMessage = values.timeMessage;
    m_baud = values.baud;
    m_messageDelay = values.messageDelay;
    m_loopback = values.loopback;
    m_echoWindow = values.echoWindow;
}

// Each value falls back to the field's current value.
void CPulseDlg::LoadSettings() {
    std::vector<std::string> unreadable;
    setFieldsFromSettings(ostrel::settings::readPulseSettings(services_.settings, settingsFromFields(), &unreadable));
    unreadableShape_ = ostrel::settings::unreadableShapeText(unreadable);
}

void CPulseDlg::SaveSettings() {
    ostrel::settings::writePulseSettings(services_.settings, settingsFromFields());
    services_.settings.commit();
}

// Posted, so that the message shows over the window once it is up rather than before it.
void CPulseDlg::reportUnreadableSettings() {
    std::string text;
    if (const std::optional<std::string> problem = services_.settings.loadProblem())
        text = "Unable to read the settings file " + *problem +
               ".\nThe default settings are used, and the file is left as it is.";
    else
        text = unreadableShape_;
    if (text.empty())
        return;
    QMetaObject::invokeMethod(
        this, [this, text] { services_.messages.show(*this, text); }, Qt::QueuedConnection);
}

// Applies from the next Start, and is saved with the other settings.
void CPulseDlg::OnPulseShape() {
    if (run_.running())
        return;
    ostrel::pulse::PulseSchedule schedule = m_schedule;
    schedule.holdUnsynchronized = m_bHoldUnsynchronized != 0;
    ostrel::ui::PulseShapeDialog dialog(m_shape, schedule, m_bPreTrig != 0,
                                        services_.run.kernelClock.read().taiOffsetSeconds, this,
                                        {m_timeMessage, m_baud, m_messageDelay});
    dialog.setFixFitter(fitFix_);
    dialog.setLoopback(m_loopback, m_echoWindow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_loopback = dialog.loopback();
    m_echoWindow = dialog.echoWindow();
    m_shape = dialog.shape();
    m_schedule = dialog.schedule();
    const ostrel::ui::TimeMessageChoice message = dialog.timeMessage();
    m_timeMessage = message.format;
    m_baud = message.baud;
    m_messageDelay = message.delay;
    // The switch keeps its saved value unless the user turned it.
    if (m_schedule.holdUnsynchronized != (m_bHoldUnsynchronized != 0))
        m_bHoldUnsynchronized = m_schedule.holdUnsynchronized ? 1 : 0;
    showPulseLines();
}

// The caption before the port names the line(s) the pulse moves: "to RTS on port:".
void CPulseDlg::showPulseLines() {
    setItemText(ostrel::res::IDC_PORTLABEL,
                std::string("to ") + ostrel::pulse::pulseLinesName(m_shape.lines) + " on port:");
}
