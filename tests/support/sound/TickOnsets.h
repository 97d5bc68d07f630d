// Finds where each sound begins in a recording, and how late that was after the second.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/sound/MonitorCapture.h"

namespace ostrel::test {

class TickOnsets {
public:
    // A sound begins at the first frame above `threshold` (of full scale) after
    // at least `quietNs` below it.
    explicit TickOnsets(float threshold = 0.05f, std::int64_t quietNs = 200'000'000)
        : threshold_(threshold), quietNs_(quietNs) {}

    void take(const MonitorBlock& block);
    // UTC ns of each onset, in order.
    const std::vector<std::int64_t>& onsetsUtcNs() const { return onsets_; }

private:
    float threshold_;
    std::int64_t quietNs_;
    std::int64_t lastLoudNs_ = INT64_MIN / 2;
    std::vector<std::int64_t> onsets_;
};

struct TickSummary {
    int due = 0;                     // turns of the second in the window
    int heard = 0;                   // of those, with a sound starting within half a second after or 100 ms before
    std::vector<double> latenessMs;  // of each heard turn's first sound after it (negative: early)
    std::vector<std::int64_t> missedTurnsUtcNs;
};

// The turns of the second strictly inside (fromUtcNs, toUtcNs) and the sounds heard for them.
TickSummary summarize(const std::vector<std::int64_t>& onsetsUtcNs, std::int64_t fromUtcNs, std::int64_t toUtcNs);

// "heard 60 of 60 due; lateness p50 0.21 ms, p99 0.40 ms, max 0.41 ms"
std::string summaryText(const TickSummary& summary);

}  // namespace ostrel::test
