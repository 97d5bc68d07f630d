// Pairs each edge that the pulse line made with its echo from the loopback: by the
// kernel's count of the input's edges, and within a window after the edge's call.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "os/LineEcho.h"

namespace ostrel::timing {

// One change of the pulse line, as the engine made it.
struct EdgeCall {
    std::uint64_t pulse = 0;    // the pulse's number in the run
    bool leading = true;        // the pulse's first edge; false: the edge that ends its width
    bool rising = false;        // the line, and so the looped-back input, goes high
    std::int64_t targetNs = 0;  // UTC ns the edge was aimed at
    std::int64_t callNs = 0;    // UTC ns when the call that made it began
};

// An edge with its echo, or without one.
struct EdgeEcho {
    EdgeCall call;
    bool echoed = false;         // false: no echo within the window (`no-echo`)
    std::int64_t echoUtcNs = 0;  // when echoed: the kernel's time of the echo
    // When echoed: the echo's time minus the edge's target, the pulse's `echo`.
    std::int64_t echoNs() const { return echoUtcNs - call.targetNs; }
    // On a trailing edge whose pulse's both edges came back: the width on the wire,
    // from the leading edge's echo to this one's.
    std::optional<std::int64_t> wireWidthNs;
};

// What the pairing counted since it began.
struct EchoTally {
    std::uint64_t echoed = 0;
    std::uint64_t noEcho = 0;
    std::uint64_t stray = 0;       // echoes of no edge of ours
    std::uint64_t late = 0;        // echoes of an edge already called no-echo
    std::uint64_t countJumps = 0;  // echoes whose count stepped by more than one
};

class EchoPairing {
public:
    // `window`: how long after an edge's call its echo may come.
    explicit EchoPairing(std::chrono::nanoseconds window);

    // Each edge, in the order of the calls, right after its call.
    void called(const EdgeCall& call);
    // Each echo, in the order the reader gives them.
    void echoed(const os::LineEcho& echo);
    // Edges whose window ended before `nowUtcNs` without an echo become no-echo.
    void expire(std::int64_t nowUtcNs);

    // The edges decided since the last take, in the order of their calls; an edge is
    // given only when every edge before it is decided.
    std::vector<EdgeEcho> takeDecided();
    const EchoTally& tally() const { return tally_; }

private:
    struct Pending {
        EdgeEcho edge;
        bool decided = false;
    };

    bool inWindow(const EdgeCall& call, std::int64_t utcNs) const;
    void decide(Pending& pending, bool echoed, std::int64_t echoUtcNs);
    // The undecided edge the echo belongs to, given how many edges the kernel counted
    // before it that no echo gave; null for none.
    Pending* edgeFor(const os::LineEcho& echo, std::uint64_t uncounted);

    std::int64_t windowNs_;
    std::deque<Pending> pending_;
    std::uint64_t lastCount_ = 0;                // the kernel's count at the last echo
    std::optional<EdgeCall> lastExpired_;        // the newest edge called no-echo by its window
    std::optional<std::int64_t> leadingEchoNs_;  // the echo of the current pulse's leading edge
    std::uint64_t leadingPulse_ = 0;
    EchoTally tally_;
};

}  // namespace ostrel::timing
