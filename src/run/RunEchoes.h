// A run's pulses paired with their echoes from the loopback, on the run's own
// thread: each pulse sent is held until both its edges are decided, so that its
// log row says its echo; the events behind it wait with it, in their order.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "os/LineEcho.h"
#include "pulse/PulseShape.h"
#include "timing/EchoPairing.h"
#include "timing/EngineEvent.h"

namespace ostrel::run {

// An event as it came, with its echo once the pulse's edges are decided.
struct EchoedEvent {
    timing::EngineEvent event;
    bool paired = false;  // a pulse sent with the loopback on: `echoNs` says its echo
    // The echo's time minus the pulse's target: the leading edge's, or for the
    // instant pulse the trailing one's when only that came back; none: no-echo.
    std::optional<std::int64_t> echoNs;
    std::optional<std::int64_t> wireWidthNs;  // from the leading edge's echo to the trailing one's
};

class RunEchoes {
public:
    // Longer than a pulse's widest width: its event is queued when its trailing edge is made.
    static constexpr std::chrono::seconds kEchoHold{2};

    // `window`: how long after its call an edge's echo may come.
    explicit RunEchoes(std::chrono::nanoseconds window);

    // Each event as the engine gave it, in order, with the rest level it was sent
    // from; `reading`: the loopback is read now, so a pulse sent waits for its echo.
    void event(const timing::EngineEvent& event, pulse::PulseRest rest, bool reading);
    // Events are held for pulses not decided yet: the next ones wait behind them.
    bool holding() const { return !held_.empty(); }
    // Whether an event aimed at or before `targetNs` is held: a row of that time
    // written now would come before it.
    bool holdsUpTo(std::int64_t targetNs) const {
        return !held_.empty() && held_.front().echoed.event.target.totalNanoseconds() <= targetNs;
    }
    // Each echo as the reader gave it. The reader may give an edge's echo before
    // the engine's event of its pulse is taken: an echo later than every edge known
    // waits for the next event, or for kEchoHold, then counts as stray.
    void echoed(const os::LineEcho& echo);
    // The events whose pulses are decided as of `nowUtcNs` (an edge's echo is
    // waited for a window past its own, for the reader's thread to hand it over),
    // in the engine's order.
    std::vector<EchoedEvent> takeReady(std::int64_t nowUtcNs);
    // Every event held, decided or not: at the end of a run.
    std::vector<EchoedEvent> takeAll(std::int64_t nowUtcNs);

    const timing::EchoTally& tally() const { return pairing_.tally(); }

private:
    struct Held {
        EchoedEvent echoed;
        std::uint64_t pulse = 0;  // 0: no edges to wait for
        int edgesLeft = 0;
        std::optional<timing::EdgeEcho> leading;
    };

    void settle(const timing::EdgeEcho& edge);
    // Gives the pairing the echoes that the edges known can account for, or that waited too long.
    void feed(std::int64_t nowUtcNs);

    std::int64_t windowNs_;
    timing::EchoPairing pairing_;
    std::deque<Held> held_;
    std::uint64_t pulses_ = 0;
    std::deque<os::LineEcho> waiting_;
    std::optional<std::int64_t> lastCallNs_;  // the newest edge's call known
};

}  // namespace ostrel::run
