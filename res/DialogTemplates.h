// The dialog templates as data: every window is built from one of these.
#pragma once

#include <span>

namespace ostrel::res {

enum class ControlKind {
    Edit,
    DropDownEdit,  // an edit with a drop-down list of suggestions
    CheckBox,      // toggles on a click; state 2 is the third state
    PushButton,
    DefPushButton,  // the button that Enter presses
    Static,         // left-aligned text
    Icon,           // the application icon, sized to the icon
    Custom,         // an empty area that the window fills with a widget of its own
};

// Style bits of a control or a window.
enum Style : unsigned {
    kReadOnly = 1u << 0,
    kBorder = 1u << 1,
    kAutoHScroll = 1u << 2,
    kTabStop = 1u << 3,
    kGroup = 1u << 4,
    kNoPrefix = 1u << 5,  // '&' is shown, not taken as a mnemonic
    kSystemMenu = 1u << 6,
    kAppWindow = 1u << 7,  // a task-bar entry of its own
};

struct ControlTemplate {
    int id;  // -1 for a control that nothing addresses
    ControlKind kind;
    const char* text;
    int x, y;           // dialog units
    int width, height;  // dialog units
    unsigned style;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height;  // dialog units
    unsigned style;
    std::span<const ControlTemplate> controls;  // in tab order
};

inline constexpr int IDD_PULSE_ABOUT = 100;
inline constexpr int IDD_PULSE_MAIN = 102;

inline constexpr int IDC_TIME = 1000;
inline constexpr int IDC_TICK = 1001;
inline constexpr int IDC_PRETRIG = 1002;
inline constexpr int IDC_PORT = 1003;
inline constexpr int IDC_STARTSTOP = 1004;
inline constexpr int IDC_1PPS = 1005;
inline constexpr int IDC_BEEP = 1006;
inline constexpr int IDC_STATUS = 1007;     // one line below the controls: stopped, or how the pulses go
inline constexpr int IDC_LIGHT = 1008;      // the state light beside the time
inline constexpr int IDC_CHART = 1009;      // the last minute of pulses, drawn
inline constexpr int IDC_GRID = 1010;       // Pulses, Clock, Port, Priority
inline constexpr int IDC_PORTLABEL = 1011;  // "to DTR on port:", naming the line(s) the pulse moves
inline constexpr int IDOK = 1;

// @return the template with `templateId`, or nullptr when there is none.
const DialogTemplate* findDialogTemplate(int templateId);

}  // namespace ostrel::res
