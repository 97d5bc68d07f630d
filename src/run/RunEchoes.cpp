// Pairs the run's pulses with their echoes and hands them on in the engine's order.
#include "run/RunEchoes.h"

namespace ostrel::run {

RunEchoes::RunEchoes(std::chrono::nanoseconds window) : windowNs_(window.count()), pairing_(window) {}

void RunEchoes::event(const timing::EngineEvent& event, pulse::PulseRest rest, bool reading) {
    Held held;
    held.echoed.event = event;
    // A pulse not sent, failed, or not read back keeps edgesLeft at 0, so it waits only for the
    // events ahead of it.
    if (reading && event.lineSent && event.error == 0) {
        // Counted from 1, as 0 marks an event without edges.
        held.pulse = ++pulses_;
        held.edgesLeft = 2;
        held.echoed.paired = true;
        // Resting asserted, the pulse's first edge takes the line, and the input, low.
        const bool leadingRises = rest == pulse::PulseRest::Deasserted;
        const std::int64_t targetNs = event.target.totalNanoseconds();
        pairing_.called({held.pulse, true, leadingRises, targetNs, event.fired.totalNanoseconds()});
        pairing_.called({held.pulse, false, !leadingRises, targetNs, event.trailingCallUtcNs});
        lastCallNs_ = event.trailingCallUtcNs;
    }
    held_.push_back(held);
}

void RunEchoes::echoed(const os::LineEcho& echo) { waiting_.push_back(echo); }

void RunEchoes::feed(std::int64_t nowUtcNs) {
    const std::int64_t holdNs = std::chrono::nanoseconds{kEchoHold}.count();
    while (!waiting_.empty()) {
        const os::LineEcho& echo = waiting_.front();
        // With a window of 10 ms and the last call at 5.100 s, an echo at 5.105 s goes on at once;
        // one at 6.000 s waits for a newer call, or until 8.000 s. Those behind it wait too, which
        // keeps their order.
        const bool known = lastCallNs_ && echo.utcNs <= *lastCallNs_ + windowNs_;
        if (!known && echo.utcNs + holdNs > nowUtcNs)
            return;  // its pulse's event is still to come
        pairing_.echoed(echo);
        waiting_.pop_front();
    }
}

void RunEchoes::settle(const timing::EdgeEcho& edge) {
    for (Held& held : held_) {
        if (held.pulse != edge.call.pulse)
            continue;
        // Counted down for an edge without an echo too, or a lost one would hold up the events
        // behind it.
        --held.edgesLeft;
        if (edge.call.leading) {
            held.leading = edge;
            if (edge.echoed)
                held.echoed.echoNs = edge.echoNs();
        } else {
            // An instant pulse is over before a wake-up can tell its edges apart.
            if (!held.echoed.echoNs && edge.echoed && held.echoed.event.setWidthNs == 0)
                held.echoed.echoNs = edge.echoNs();
            held.echoed.wireWidthNs = edge.wireWidthNs;
        }
        return;
    }
}

std::vector<EchoedEvent> RunEchoes::takeReady(std::int64_t nowUtcNs) {
    // Fed before expiring, so that an echo already waiting here can reach its edge before that
    // edge is given up.
    feed(nowUtcNs);
    pairing_.expire(nowUtcNs - windowNs_);
    for (const timing::EdgeEcho& edge : pairing_.takeDecided())
        settle(edge);
    std::vector<EchoedEvent> ready;
    while (!held_.empty() && held_.front().edgesLeft == 0) {
        ready.push_back(held_.front().echoed);
        held_.pop_front();
    }
    return ready;
}

std::vector<EchoedEvent> RunEchoes::takeAll(std::int64_t nowUtcNs) {
    // Looks two windows ahead, so the expiry limit falls one window after now instead of one
    // before; what is still undecided then goes out as it stands.
    std::vector<EchoedEvent> all = takeReady(nowUtcNs + windowNs_ * 2);
    for (const Held& held : held_)
        all.push_back(held.echoed);
    held_.clear();
    return all;
}

}  // namespace ostrel::run
