// The templates of the main window (102) and the About box (100).
#include "res/DialogTemplates.h"

#include <array>

namespace ostrel::res {
namespace {

// The port field has a row of its own, wide enough for the distinctive end of a
// /dev/serial/by-id name. The light, the chart and the grid come last: no tab stops.
constexpr std::array kMainControls{
    ControlTemplate{IDC_TIME, ControlKind::Edit, "", 7, 7, 63, 14, kReadOnly | kBorder | kAutoHScroll | kTabStop},
    ControlTemplate{IDC_TICK, ControlKind::CheckBox, "&Tick", 7, 21, 26, 10, kTabStop},
    ControlTemplate{IDC_PRETRIG, ControlKind::CheckBox, "&Pre-trig (-50ms)", 7, 34, 67, 10, kTabStop},
    ControlTemplate{IDC_PORT, ControlKind::DropDownEdit, "", 7, 58, 146, 14, kBorder | kAutoHScroll | kTabStop},
    ControlTemplate{IDC_STARTSTOP, ControlKind::PushButton, "&Start", 119, 7, 34, 14, kTabStop},
    ControlTemplate{IDC_PORTLABEL, ControlKind::Static, "to DTR on port:", 7, 48, 51, 8, kGroup},
    ControlTemplate{IDC_1PPS, ControlKind::CheckBox, "&1 PPS", 119, 34, 34, 10, kTabStop},
    ControlTemplate{IDC_BEEP, ControlKind::CheckBox, "&Beep", 42, 21, 32, 10, kTabStop},
    ControlTemplate{IDC_STATUS, ControlKind::Static, "", 7, 76, 146, 8, kGroup | kNoPrefix},
    ControlTemplate{IDC_LIGHT, ControlKind::Custom, "", 74, 9, 10, 10, 0},
    ControlTemplate{IDC_CHART, ControlKind::Custom, "", 7, 88, 146, 32, 0},
    ControlTemplate{IDC_GRID, ControlKind::Custom, "", 7, 124, 146, 40, 0},
};

// The spans of text written over several lines are joined by the compiler, so a piece keeps its
// trailing space or two words would run together. OK is the one control here with an id and a tab
// stop; the others carry -1 and cannot be looked up by id. A longer text needs a taller box: the
// last one ends at 90 + 31 = 121 of the 129 units in the template below.
constexpr std::array kAboutControls{
    ControlTemplate{-1, ControlKind::Icon, "", 11, 17, 20, 20, 0},
    ControlTemplate{-1, ControlKind::Static, "Ostrel Version 1.5", 40, 10, 119, 8, kNoPrefix | kGroup},
    ControlTemplate{-1, ControlKind::Static, "Copyright (C) 2026 the Ostrel developers", 40, 25, 119, 8, kGroup},
    ControlTemplate{IDOK, ControlKind::DefPushButton, "OK", 162, 7, 50, 16, kGroup | kTabStop},
    ControlTemplate{-1, ControlKind::Static,
                    "This utility will generate a negative edge on the DTR line of the nominated COM port at "
                    "the turn of the second of the system clock. In addition it can generate a pretrigger "
                    "pulse on the same line, 50 ms before the main pulse.",
                    11, 54, 199, 37, kGroup},
    ControlTemplate{-1, ControlKind::Static,
                    "This allows easy triggering of test equipment. An audible tick is generated via the sound "
                    "system. However, the accuracy of the sound is poor in comparison with the DTR pulses. ",
                    11, 90, 199, 31, kGroup},
};

// The rows hold views of the two arrays above, not copies, so those arrays must keep static
// storage. Ids have to differ, since the lookup stops at the first match.
constexpr std::array kTemplates{
    DialogTemplate{IDD_PULSE_MAIN, "Ostrel", 160, 171, kSystemMenu | kAppWindow, kMainControls},
    DialogTemplate{IDD_PULSE_ABOUT, "About Ostrel", 219, 129, kSystemMenu, kAboutControls},
};

}  // namespace

// Gives out a pointer into the static table: it stays good for the whole run and is not the
// caller's to free.
const DialogTemplate* findDialogTemplate(int templateId) {
    // Bound by reference because the address is returned; a copy would be gone after the loop.
    for (const DialogTemplate& candidate : kTemplates)
        if (candidate.id == templateId)
            return &candidate;
    // For example 101, which lies between the two ids in use.
    return nullptr;
}

}  // namespace ostrel::res
