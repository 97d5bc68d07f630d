// One line of the CSV pulse log for each engine event.
#pragma once

#include <string>

#include "timing/EngineEvent.h"

namespace ostrel::status {

// The first line of every pulse log file.
inline constexpr const char* kPulseLogHeader = "utc_time,kind,lateness_ns,lateness_of,ioctl_ns,result";

// The kind column: edge, pretrig, missed-edge, missed-pretrig, port-lost, reopen, port-back.
const char* pulseLogKind(timing::EngineEventKind kind);

// "2026-12-15T08:30:01.000000Z,edge,2345,completion,41000,ok", without a line end:
//   utc_time     the event's target, UTC, to the microsecond
//   lateness_ns  pulses only: the DTR-low call's completion after the target when
//                `compensated` and a DTR pulse was sent, else its entry (or the
//                sounds' firing, without a port); empty for other events
//   lateness_of  which of the two lateness_ns holds: "completion" or "entry";
//                empty when lateness_ns is
//   ioctl_ns     both line calls (the one that leaves the rest level and the one
//                back), for a pulse sent on a port; else empty
//   result       what happened: "ok"; "missed" for a pulse not sent (its time
//                had passed); or the errno's name of a failed call ("EIO")
std::string pulseLogLine(const timing::EngineEvent& event, bool compensated);

}  // namespace ostrel::status
