// Loads and saves the main window's settings in section "Initial".
#include <array>

#include <QMetaObject>

#include "platform/SettingsStore.h"
#include "ui/CPulseDlg.h"
#include "ui/PulseShapeDialog.h"
#include "ui/PulseShapeSettings.h"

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
    ostrel::platform::SettingsStore& store = platform_.settings();
    m_strPort = store.readString(kSection, kPortKey, m_strPort);
    for (const OptionKey& option : kOptionKeys)
        this->*option.field = store.readInt(kSection, option.key, this->*option.field);
    const ostrel::ui::PulseShapeReading shape = ostrel::ui::readPulseShape(store, m_bPreTrig != 0);
    m_shape = shape.shape;
    unreadableShape_ = ostrel::ui::unreadableShapeText(shape);
}

void CPulseDlg::SaveSettings() {
    ostrel::platform::SettingsStore& store = platform_.settings();
    store.writeString(kSection, kPortKey, m_strPort);
    for (const OptionKey& option : kOptionKeys)
        store.writeInt(kSection, option.key, this->*option.field);
    ostrel::ui::writePulseShape(store, m_shape);
    store.commit();
}

// Posted, so that the message shows over the window once it is up rather than before it.
void CPulseDlg::reportUnreadableSettings() {
    std::string text;
    if (const std::optional<std::string> problem = platform_.settings().loadProblem())
        text = "Unable to read the settings file " + *problem +
               ".\nThe default settings are used, and the file is left as it is.";
    else
        text = unreadableShape_;
    if (text.empty())
        return;
    QMetaObject::invokeMethod(this, [this, text] { platform_.messageBox(*this, text); }, Qt::QueuedConnection);
}

// Applies from the next Start, and is saved with the other settings.
void CPulseDlg::OnPulseShape() {
    if (engine_.running())
        return;
    ostrel::ui::PulseShapeDialog dialog(m_shape, m_bPreTrig != 0, this);
    if (dialog.exec() == QDialog::Accepted)
        m_shape = dialog.shape();
}
