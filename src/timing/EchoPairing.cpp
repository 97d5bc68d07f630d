// Pairs the pulse line's edges with their echoes by the kernel's count of edges.
#include "timing/EchoPairing.h"

namespace ostrel::timing {

EchoPairing::EchoPairing(std::chrono::nanoseconds window) : windowNs_(window.count()) {}

void EchoPairing::called(const EdgeCall& call) {
    Pending pending;
    pending.edge.call = call;
    pending_.push_back(pending);
}

bool EchoPairing::inWindow(const EdgeCall& call, std::int64_t utcNs) const {
    return utcNs >= call.callNs && utcNs <= call.callNs + windowNs_;
}

void EchoPairing::decide(Pending& pending, bool echoed, std::int64_t echoUtcNs) {
    pending.decided = true;
    pending.edge.echoed = echoed;
    pending.edge.echoUtcNs = echoed ? echoUtcNs : 0;
    ++(echoed ? tally_.echoed : tally_.noEcho);
}

EchoPairing::Pending* EchoPairing::edgeFor(const os::LineEcho& echo, std::uint64_t uncounted) {
    std::vector<Pending*> undecided;
    for (Pending& pending : pending_) {
        if (!pending.decided)
            undecided.push_back(&pending);
    }
    const auto fits = [&](const Pending* pending) {
        return pending->edge.call.rising == echo.rising && inWindow(pending->edge.call, echo.utcNs);
    };
    // The count says which: edges the kernel counted without an echo of their own were
    // the older ones still waiting.
    if (uncounted < undecided.size() && fits(undecided[uncounted]))
        return undecided[uncounted];
    // Counted edges that were not ours (noise on the input) moved the count: the time
    // and the direction decide then.
    for (Pending* pending : undecided) {
        if (fits(pending))
            return pending;
    }
    return nullptr;
}

void EchoPairing::echoed(const os::LineEcho& echo) {
    const bool forward = echo.edgeCount > lastCount_;
    const std::uint64_t step = forward ? echo.edgeCount - lastCount_ : 0;
    lastCount_ = echo.edgeCount;
    if (!forward) {
        ++tally_.stray;  // a count already given: no edge of this reader's
        return;
    }
    const std::uint64_t uncounted = step - 1;
    if (uncounted > 0)
        ++tally_.countJumps;
    if (Pending* edge = edgeFor(echo, uncounted)) {
        // Older edges still waiting: the kernel's count has gone past them.
        for (Pending& pending : pending_) {
            if (&pending == edge)
                break;
            if (!pending.decided)
                decide(pending, false, 0);
        }
        decide(*edge, true, echo.utcNs);
        return;
    }
    if (lastExpired_ && lastExpired_->rising == echo.rising && echo.utcNs > lastExpired_->callNs + windowNs_) {
        ++tally_.late;
        lastExpired_.reset();
        return;
    }
    ++tally_.stray;
}

void EchoPairing::expire(std::int64_t nowUtcNs) {
    for (Pending& pending : pending_) {
        if (!pending.decided && pending.edge.call.callNs + windowNs_ < nowUtcNs) {
            decide(pending, false, 0);
            lastExpired_ = pending.edge.call;
        }
    }
}

std::vector<EdgeEcho> EchoPairing::takeDecided() {
    std::vector<EdgeEcho> decided;
    while (!pending_.empty() && pending_.front().decided) {
        EdgeEcho edge = pending_.front().edge;
        pending_.pop_front();
        if (edge.call.leading) {
            leadingEchoNs_ = edge.echoed ? std::optional<std::int64_t>(edge.echoUtcNs) : std::nullopt;
            leadingPulse_ = edge.call.pulse;
        } else if (edge.echoed && leadingEchoNs_ && leadingPulse_ == edge.call.pulse) {
            edge.wireWidthNs = edge.echoUtcNs - *leadingEchoNs_;
        }
        decided.push_back(edge);
    }
    return decided;
}

}  // namespace ostrel::timing
