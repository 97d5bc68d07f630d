// The one door of a run: what a face asks for, checked once and turned into
// the engine's options, so that the window and the headless run refuse and
// build alike.
#pragma once

#include <optional>
#include <string>

#include "message/MessageLoop.h"
#include "settings/PulseSettings.h"
#include "timing/EngineOptions.h"

namespace ostrel::run {

struct RunAdmission {
    // Why the run cannot go as asked, as one sentence for the user; none when it can.
    std::optional<std::string> refusal;
    // What the engine does, when there is no refusal. Without a port the line's
    // options (1 PPS, Pre-trig) are off: there is nothing for them to drive.
    timing::EngineOptions engine;
    // The time message after each whole second's pulse, when one is chosen; it
    // needs a port, and must end before the next pulse's guard.
    std::optional<message::MessagePlan> message;
};

// `chosen`: the saved settings with the face's own choices over them. Nothing
// in it is changed, so that a combination refused here is kept as the user
// left it, to be mended by the user.
RunAdmission admitRun(const settings::PulseSettings& chosen);

}  // namespace ostrel::run
