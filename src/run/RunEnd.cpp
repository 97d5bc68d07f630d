// The tally of a counted run's places and the words of its end.
#include "run/RunEnd.h"

#include <algorithm>

#include "os/SerialLine.h"

namespace ostrel::run {
namespace {

// Indexed by UnsentReason, so the words must keep the enum's order.
constexpr std::array<const char*, kUnsentReasons> kReasonWords{
    "port lost", "held", "missed", "line call failed", "no port", "1 PPS off",
};

std::string pulses(std::uint64_t count) { return std::to_string(count) + (count == 1 ? " pulse" : " pulses"); }

// "(2 not sent: port lost)", or "(5 not sent: 3 port lost, 2 held)" for more than one reason.
std::string unsentWords(const RunEnd& end) {
    // Cannot wrap below zero for an end made by CountedPlaces::end, which caps sent at places.
    const std::uint64_t total = end.places - end.sent;
    std::string reasons;
    std::size_t kinds = 0;
    // Counted first, because the numbers are written only when more than one reason has places.
    for (std::size_t reason = 0; reason < kUnsentReasons; ++reason)
        kinds += end.unsent[reason] > 0 ? 1 : 0;
    for (std::size_t reason = 0; reason < kUnsentReasons; ++reason) {
        if (end.unsent[reason] == 0)
            continue;
        if (!reasons.empty())
            reasons += ", ";
        reasons += (kinds > 1 ? std::to_string(end.unsent[reason]) + " " : std::string()) + kReasonWords[reason];
    }
    return "(" + std::to_string(total) + " not sent: " + reasons + ")";
}

}  // namespace

std::string RunEnd::words() const {
    if (allSent())
        return "ended after " + pulses(places);
    const std::string sentWords = sent == 0 ? std::string("no pulse") : pulses(sent);
    return "ended after " + std::to_string(places) + (places == 1 ? " place, " : " places, ") + sentWords + " sent " +
           unsentWords(*this);
}

std::string RunEnd::shortfall() const {
    if (allSent())
        return {};
    return std::to_string(sent) + " of " + pulses(places) + " sent " + unsentWords(*this);
}

void CountedPlaces::record(const timing::EngineEvent& event) {
    using Kind = timing::EngineEventKind;
    const auto add = [this](UnsentReason reason, std::uint64_t places) {
        unsent_[static_cast<std::size_t>(reason)] += places;
    };
    switch (event.kind) {
        case Kind::EdgePulse:
            if (!event.lineSent)
                return;  // the sounds' place alone: nothing on the line
            if (event.error == 0)
                ++sent_;
            else
                add(os::isPortGoneError(event.error) ? UnsentReason::PortLost : UnsentReason::CallFailed, 1);
            return;
        case Kind::EdgeMissed:
            // With an error the places passed while the port was lost.
            add(event.error != 0 ? UnsentReason::PortLost : UnsentReason::Missed, event.places);
            return;
        case Kind::EdgeHeld:
            add(UnsentReason::Held, 1);
            return;
        default:
            return;
    }
}

// Fits the counts to `places`, so that with pulses owed sent and unsent add up to it exactly. For
// 5 places with 2 sent, 2 lost with the port and 3 held, 3 are left: port lost takes 2, held the
// last 1. The reasons are served in the enum's order, so the later ones are cut first.
RunEnd CountedPlaces::end(std::uint64_t places, bool owesPulses, UnsentReason silentReason) const {
    RunEnd end;
    end.places = places;
    end.owesPulses = owesPulses;
    // Both counts stay 0 here; allSent() holds all the same, as nothing is owed.
    if (!owesPulses)
        return end;
    end.sent = std::min(sent_, places);
    std::uint64_t left = places - end.sent;
    for (std::size_t reason = 0; reason < kUnsentReasons; ++reason) {
        end.unsent[reason] = std::min(unsent_[reason], left);
        left -= end.unsent[reason];
    }
    // Added, not assigned, as the silent reason may have counted places of its own: 5 places with
    // 3 sent and 1 missed leave 1 for it.
    end.unsent[static_cast<std::size_t>(silentReason)] += left;
    return end;
}

}  // namespace ostrel::run
