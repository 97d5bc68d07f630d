// A counted run's end: the places of its count, and how many of them got their
// pulse sent on the line, with why the others did not.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "timing/EngineEvent.h"

namespace ostrel::run {

// Why a place of the count got no pulse on the line.
enum class UnsentReason : std::uint8_t {
    PortLost,    // the port was lost: no port to send on, or the pulse's call found it gone
    Held,        // held while the kernel did not trust its clock
    Missed,      // no clock reading fell inside the edge's window
    CallFailed,  // the line's call failed, the port still there
    NoPort,      // the run drove no port: it did not open, or took no DTR
    PpsOff,      // 1 PPS was turned off during the run
};
inline constexpr std::size_t kUnsentReasons = 6;

// A run that ended by its count.
struct RunEnd {
    std::uint64_t places = 0;  // the count: places of the schedule that passed
    // The run was asked for pulses on a port's line: each place is owed one.
    // Without (tick and beep only) the places are the sounds', and nothing is owed.
    bool owesPulses = false;
    std::uint64_t sent = 0;                              // places whose pulse left on the line without a failed call
    std::array<std::uint64_t, kUnsentReasons> unsent{};  // the others, by UnsentReason

    // Every place owed a pulse got it.
    bool allSent() const { return !owesPulses || sent == places; }
    // Why the window returned to idle: "ended after 5 pulses", or when not all
    // were sent "ended after 3 places, 1 pulse sent (2 not sent: port lost)".
    std::string words() const;
    // "1 of 3 pulses sent (2 not sent: port lost)"; "" when all were sent.
    std::string shortfall() const;
};
// The headless stop line's reason for the same end.
inline constexpr const char* kCountReached = "count reached";

// Counts what became of each edge place from the engine's events, for the end of a counted run.
class CountedPlaces {
public:
    void record(const timing::EngineEvent& event);
    // The end of a count of `places`: the sent and the unsent as counted, no
    // more than `places` in all, the places with no event at all given
    // `silentReason` (the engine reports nothing where no line is driven).
    RunEnd end(std::uint64_t places, bool owesPulses, UnsentReason silentReason) const;

private:
    std::uint64_t sent_ = 0;
    std::array<std::uint64_t, kUnsentReasons> unsent_{};
};

}  // namespace ostrel::run
