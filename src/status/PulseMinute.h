// The last minute of pulses as marks for a strip chart, and what went wrong in it.
// Pure: the caller gives the time, nothing here reads a clock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "os/UtcSample.h"
#include "timing/EngineEvent.h"

namespace ostrel::status {

enum class MarkKind : std::uint8_t {
    Edge,        // a pulse at a place on the grid (the turn of the second at 1 PPS)
    PreTrigger,  // a pulse 50 ms before an edge
    Missed,      // an edge or pre-trigger whose window closed before the engine woke
    FailedCall,  // a call on the line(s) that failed without losing the port
    PortLost,    // the port went away
};

struct ChartMark {
    MarkKind kind;
    // How long before `now` the pulse was aimed, in s: 0 is now, 60 the left edge.
    double ageSeconds;
    // Edge and pre-trigger: the lateness's magnitude on the chart's log scale, 0
    // for 0.1 µs or less, 1 for 50 ms or more. 1 for every other kind.
    double level;
    std::int64_t latenessNs;    // signed, as the health reports it; 0 for other kinds
    std::int64_t targetNs = 0;  // when it was aimed: UTC, ns since the epoch

    bool operator==(const ChartMark&) const = default;
};

// Counts over the last minute; what the state light judges.
struct MinuteSummary {
    int pulses = 0;
    int latePulses = 0;  // farther than kLatePulse from their target, early or late
    int missedPulses = 0;
    int failedCalls = 0;
    int portLosses = 0;
    std::optional<std::int64_t> worstLatenessNs;  // farthest from zero, signed
};

// The one last-minute window of a run: the light, the status grid, the chart and
// the headless summary all read it.
class PulseMinute {
public:
    static constexpr std::chrono::seconds kSpan{60};
    // The most entries a minute holds: the fastest schedule (a pulse every 20 ms)
    // with a pre-trigger each, and room for port events. Beyond it the oldest go.
    static constexpr std::size_t kMaxEntries = 60 * 50 * 2 + 1'000;
    // A pulse this far from its target, either side, is late: well past what a
    // machine without real-time trouble shows, and past what equipment triggered
    // by the edge can ignore.
    static constexpr std::chrono::milliseconds kLatePulse{1};
    // The chart's scale: magnitudes are drawn on a log axis between these.
    static constexpr std::chrono::nanoseconds kScaleFloor{100};
    static constexpr std::chrono::nanoseconds kScaleCeiling{std::chrono::milliseconds{50}};

    // `compensated`: the lateness of a pulse is its leading call's completion,
    // else its entry (as PulseHealth measures it).
    explicit PulseMinute(bool compensated = true) : compensated_(compensated) {}
    void setCompensated(bool compensated) { compensated_ = compensated; }

    // Keeps pulses sent, misses, failed calls and port losses; other events and
    // pulses that sent nothing on a port are not charted.
    void record(const timing::EngineEvent& event);
    void clear() { entries_.clear(); }

    // The entries aimed in (now - 60 s, now], oldest first.
    std::vector<ChartMark> marks(const os::UtcSample& now) const;
    MinuteSummary summary(const os::UtcSample& now) const;

private:
    struct Entry {
        os::UtcSample at;
        MarkKind kind;
        std::int64_t latenessNs;
        std::uint64_t places = 1;  // Missed: the places of the grid it stands for
    };

    bool compensated_;
    // In the order the engine aimed them; entries older than a minute are dropped
    // from the front as new ones arrive, so a record costs no scan.
    std::deque<Entry> entries_;
};

// The magnitude of `latenessNs` on the chart's log scale: 0 at kScaleFloor or less,
// 1 at kScaleCeiling or more.
double latenessLevel(std::int64_t latenessNs);

}  // namespace ostrel::status
