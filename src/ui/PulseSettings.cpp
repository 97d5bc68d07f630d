// Loads and saves the main window's settings in section "Initial".
#include <array>

#include <QMetaObject>

#include "settings/SettingsStore.h"
#include "ui/CPulseDlg.h"

namespace {

const std::string kSection = "Initial";

struct OptionKey {
    const char* key;
    std::int32_t CPulseDlg::*field;
};

// In the order they are read and written, after "Port". The names differ from
// the captions in two places: Beep is "Click", Pre-trig is "PreTick".
constexpr std::array kOptionKeys{
    OptionKey{"1PPS", &CPulseDlg::m_b1PPS},
    OptionKey{"Tick", &CPulseDlg::m_bTick},
    OptionKey{"Click", &CPulseDlg::m_bBeep},
    OptionKey{"PreTick", &CPulseDlg::m_bPreTrig},
    OptionKey{"LogPulses", &CPulseDlg::m_bLogPulses},
    OptionKey{"Compensate", &CPulseDlg::m_bCompensate},
};
const std::string kPortKey = "Port";

}  // namespace

void CPulseDlg::LoadSettings() {
    ostrel::settings::SettingsStore& store = services_.settings;
    m_strPort = store.readString(kSection, kPortKey, m_strPort);
    for (const OptionKey& option : kOptionKeys)
        this->*option.field = store.readInt(kSection, option.key, this->*option.field);
}

void CPulseDlg::SaveSettings() {
    ostrel::settings::SettingsStore& store = services_.settings;
    store.writeString(kSection, kPortKey, m_strPort);
    for (const OptionKey& option : kOptionKeys)
        store.writeInt(kSection, option.key, this->*option.field);
    store.commit();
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
