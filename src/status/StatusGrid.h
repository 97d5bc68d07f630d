// The status as a small grid: Pulses, Clock, Port, On the wire, Priority, each
// one short line with the whole story in its tooltip. Pure: no clock, no widget.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "message/MessageLoop.h"
#include "os/KernelClockState.h"
#include "os/RealtimePriority.h"
#include "status/PulseHealth.h"
#include "status/PulseLight.h"
#include "status/PulseMinute.h"
#include "status/RunNoticeText.h"

namespace ostrel::status {

struct StatusRow {
    std::string label;    // "Pulses", "Clock", "Port", "On the wire", "Priority"
    std::string value;    // one line; the face elides it when it does not fit
    std::string toolTip;  // the full text, with the figures
};

struct StatusGrid {
    static constexpr std::size_t kPulses = 0, kClock = 1, kPort = 2, kWire = 3, kPriority = 4;
    std::array<StatusRow, 5> rows;
};

// `portName` as typed; empty when the run has no port, and then `portNotDriven`
// says why when the user named one (not opened, not configured). A clock state
// or a priority not known yet shows as "…".
StatusGrid statusGrid(const PulseHealthSnapshot& health, const MinuteSummary& minute,
                      const std::optional<os::KernelClockState>& clock,
                      const std::optional<os::PriorityGrant>& priority, const std::string& portName,
                      const std::optional<PortAbsence>& portNotDriven = std::nullopt);

// The grid of a run: the one above, the Pulses row led by what the run was asked
// (an armed first pulse, a hold, the schedule when it is not each UTC second),
// the Clock row's tooltip saying that a held run holds, the Port row the time
// message (`timeMessage`, while one is written), and the On the wire row what the
// loopback saw of the last pulse, with its bound against UTC as a figure of its
// own ("+3.2 µs, echo on DCD by the kernel; within ±1.2 ms of UTC").
StatusGrid statusGrid(const RunInputs& run, const std::string& portName,
                      const std::optional<PortAbsence>& portNotDriven,
                      const std::optional<message::MessagePlan>& timeMessage);

// "time message: ZDA+RMC at 9600 Bd, +100 ms", for the Port row and the headless lines.
std::string timeMessageLine(const message::MessagePlan& plan);

// The Port row says the time message written after the pulses.
void addTimeMessage(StatusGrid& grid, const message::MessagePlan& plan);

}  // namespace ostrel::status
