// Engine events as the pulse thread queues them, for the tests of what a run reports.
#pragma once

#include <cstdint>

#include "os/UtcSample.h"
#include "timing/EngineEvent.h"

namespace ostrel::test {

// A pulse whose line call was made (`error` 0: sent): `entryNs` late at the DTR
// call's entry, whose leading call took `leadingCallNs`.
inline timing::EngineEvent sentPulse(timing::EngineEventKind kind, const os::UtcSample& target, std::int64_t entryNs,
                                     std::int64_t leadingCallNs = 0, int error = 0) {
    timing::EngineEvent event;
    event.kind = kind;
    event.target = target;
    event.lineSent = true;
    event.entryLatenessNs = entryNs;
    event.leadingCallNs = leadingCallNs;
    event.error = error;
    return event;
}

// Any other event (a miss, a hold, the port lost, back or not reopened), aimed at `target`.
inline timing::EngineEvent engineEvent(timing::EngineEventKind kind, const os::UtcSample& target, int error = 0) {
    timing::EngineEvent event;
    event.kind = kind;
    event.target = target;
    event.error = error;
    return event;
}

}  // namespace ostrel::test
