// The pulse shape in the settings file, section "Initial": PulseWidth (ms),
// PulseLine (DTR, RTS, DTR+RTS) and PulseRest (asserted, deasserted). Read the
// same way by the window and the headless run.
#pragma once

#include <string>
#include <vector>

#include "timing/PulseShape.h"

namespace ostrel::platform {
class SettingsStore;
}

namespace ostrel::ui {

struct PulseShapeReading {
    timing::PulseShape shape;
    // "PulseWidth=abc", one for each value that could not be used; each such
    // key reads as its default (the instant DTR pulse, resting asserted).
    std::vector<std::string> unreadable;
};

// An absent key is its default. A width past kMaxPulseWidth, or past
// kMaxPulseWidthWithPreTrigger when `preTrigger` is on, cannot be used.
PulseShapeReading readPulseShape(const platform::SettingsStore& store, bool preTrigger);

// Writes the three keys, unless the shape is the default and none of them is
// stored yet: a settings file that never had a shape keeps none. Does not commit.
void writePulseShape(platform::SettingsStore& store, const timing::PulseShape& shape);

// "The pulse shape settings PulseWidth=abc could not be read: ..." for the window; empty for none.
std::string unreadableShapeText(const PulseShapeReading& reading);

}  // namespace ostrel::ui
