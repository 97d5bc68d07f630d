// Loads and saves the main window's settings through the one description of section "Initial".
#include <QMetaObject>

#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"
#include "ui/CPulseDlg.h"

using ostrel::settings::PulseSettings;

PulseSettings CPulseDlg::settingsFromFields() const {
    return {m_strPort, m_b1PPS, m_bTick, m_bBeep, m_bPreTrig, m_bLogPulses, m_bCompensate};
}

void CPulseDlg::setFieldsFromSettings(const PulseSettings& values) {
    m_strPort = values.port;
    m_b1PPS = values.pps;
    m_bTick = values.tick;
    m_bBeep = values.beep;
    m_bPreTrig = values.preTrigger;
    m_bLogPulses = values.logPulses;
    m_bCompensate = values.compensate;
}

// Each value falls back to the field's current value.
void CPulseDlg::LoadSettings() {
    setFieldsFromSettings(ostrel::settings::readPulseSettings(services_.settings, settingsFromFields()));
}

void CPulseDlg::SaveSettings() {
    ostrel::settings::writePulseSettings(services_.settings, settingsFromFields());
    services_.settings.commit();
}

// Posted, so that the message shows over the window once it is up rather than before it.
void CPulseDlg::reportUnreadableSettings() {
    const std::optional<std::string> problem = services_.settings.loadProblem();
    if (!problem)
        return;
    const std::string text = "Unable to read the settings file " + *problem +
                             ".\nThe default settings are used, and the file is left as it is.";
    QMetaObject::invokeMethod(this, [this, text] { services_.messages.show(*this, text); }, Qt::QueuedConnection);
}
