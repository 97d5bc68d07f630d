// One line of the CSV pulse log for each engine event, in the columns of
// status/PulseLogFormat.
#pragma once

#include <string>

#include "status/PulseLogFormat.h"
#include "timing/EngineEvent.h"

namespace ostrel::status {

// The first line of every pulse log file.
inline const std::string kPulseLogHeader = pulseLogHeaderText();

// The event as the log's values. `compensated`: the lateness is the DTR-low
// call's completion (port-delay compensation on) when a line pulse was sent.
PulseLogRecord pulseLogRecord(const timing::EngineEvent& event, bool compensated);

// "2026-12-15T08:30:01.000000Z,edge,2345,completion,41000,ok", without a line end.
std::string pulseLogLine(const timing::EngineEvent& event, bool compensated);

}  // namespace ostrel::status
