// The run's pulses counted for monitoring: each kind by result, and histograms of
// the offset from the target (early and late apart) and of the width error of
// those sent. Pure: fed the engine's events, reads no clock; counts only grow
// until the next run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "message/MessageLoop.h"
#include "timing/EngineEvent.h"

namespace ostrel::status {

// Upper bounds of the histograms' buckets, in seconds: a log scale (1, 2, 5 per
// decade) from 1 µs to 50 ms; a value above the last falls only in the +Inf bucket.
inline constexpr std::array<double, 15> kPulseBucketBoundsSeconds{1e-6, 2e-6, 5e-6, 1e-5, 2e-5, 5e-5, 1e-4, 2e-4,
                                                                  5e-4, 1e-3, 2e-3, 5e-3, 1e-2, 2e-2, 5e-2};

// Observations in cumulative buckets, as a monitoring system reads a histogram.
// They are sizes, never negative, so that the sum only grows as a counter does.
struct Histogram {
    // counts[i]: observations at most kPulseBucketBoundsSeconds[i].
    std::array<std::uint64_t, kPulseBucketBoundsSeconds.size()> counts{};
    std::uint64_t count = 0;  // every observation (the +Inf bucket)
    double sumSeconds = 0;

    void observe(double seconds);
};

enum class PulseKind : std::uint8_t { Edge, PreTrigger };
inline constexpr std::size_t kPulseKinds = 2;

// Which side of its target a pulse sent left on.
enum class PulseSide : std::uint8_t {
    Early,  // before its target
    Late,   // at it or after
};
inline constexpr std::size_t kPulseSides = 2;

// What became of a pulse aimed at. A pulse the schedule holds back will be one
// more result here, counted where the schedule decides it.
enum class PulseResult : std::uint8_t {
    Sent,    // the line calls succeeded
    Missed,  // no clock reading fell inside its window
    Failed,  // a line call failed, the port lost with it or not
    Held,    // not sent on purpose: the clock was not trusted (HoldUnsynchronized)
};
inline constexpr std::size_t kPulseResults = 4;

// Every message::MessageOutcome, for the counts and the metrics' labels.
inline constexpr std::size_t kMessageOutcomes = 5;

class PulseCounts {
public:
    // `compensated`: the lateness is of the leading call's completion, else of its entry.
    explicit PulseCounts(bool compensated = true) : compensated_(compensated) {}

    // Applies to the events recorded from now on.
    void setCompensated(bool compensated) { compensated_ = compensated; }

    // Takes one engine event; port events and sounds without a DTR pulse count nothing.
    void record(const timing::EngineEvent& event);

    std::uint64_t pulses(PulseKind kind, PulseResult result) const {
        return counts_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(result)];
    }
    // The pulses sent on one side of their targets, by how far from them they
    // were; the two sides' counts add up to pulses(kind, Sent).
    const Histogram& offset(PulseKind kind, PulseSide side) const {
        return offset_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(side)];
    }
    // Of the pulses sent with a width set: how far the width they had was from it.
    const Histogram& widthError() const { return widthError_; }

    // Takes one time message's result.
    void recordMessage(message::MessageOutcome outcome) { ++messages_[static_cast<std::size_t>(outcome)]; }
    std::uint64_t messages(message::MessageOutcome outcome) const {
        return messages_[static_cast<std::size_t>(outcome)];
    }
    // A pulse sent with the loopback on, once its echo is decided: `echoNs` after
    // its target, or none when it did not come back.
    void recordEcho(const timing::EngineEvent& event, std::optional<std::int64_t> echoNs);
    // The pulses sent that the loopback did not see (counted among those sent too).
    std::uint64_t noEcho(PulseKind kind) const { return noEcho_[static_cast<std::size_t>(kind)]; }
    // The pulses that came back, by how far from their targets their echoes were.
    const Histogram& echoOffset(PulseKind kind, PulseSide side) const {
        return echoOffset_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(side)];
    }
    // Whether any pulse was paired with the loopback.
    bool echoesPaired() const { return echoesPaired_; }

private:
    bool compensated_;
    std::array<std::array<std::uint64_t, kPulseResults>, kPulseKinds> counts_{};
    std::array<std::array<Histogram, kPulseSides>, kPulseKinds> offset_{};
    Histogram widthError_;
    std::array<std::uint64_t, kMessageOutcomes> messages_{};
    std::array<std::uint64_t, kPulseKinds> noEcho_{};
    std::array<std::array<Histogram, kPulseSides>, kPulseKinds> echoOffset_{};
    bool echoesPaired_ = false;
};

}  // namespace ostrel::status
