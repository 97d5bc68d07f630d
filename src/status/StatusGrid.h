// The status as a small grid: Pulses, Clock, Port, Priority, each one short line
// with the whole story in its tooltip. Pure: no clock, no widget.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "message/MessageLoop.h"
#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "status/PulseHealth.h"
#include "status/PulseMinute.h"
#include "status/RunNoticeText.h"

namespace ostrel::status {

struct StatusRow {
    std::string label;    // "Pulses", "Clock", "Port", "Priority"
    std::string value;    // one line; the face elides it when it does not fit
    std::string toolTip;  // the full text, with the figures
};

struct StatusGrid {
    std::array<StatusRow, 4> rows;
};

// `portName` as typed; empty when the run has no port, and then `portNotDriven`
// says why when the user named one (not opened, not configured). A clock state
// or a priority not known yet shows as "…".
StatusGrid statusGrid(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority, const std::string& portName,
                      const std::optional<PortAbsence>& portNotDriven = std::nullopt);

// "time message: ZDA+RMC at 9600 Bd, +100 ms", for the Port row and the headless lines.
std::string timeMessageLine(const message::MessagePlan& plan);

// The Port row says the time message written after the pulses.
void addTimeMessage(StatusGrid& grid, const message::MessagePlan& plan);

}  // namespace ostrel::status
