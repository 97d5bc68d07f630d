// Onsets in a monitor recording and their lateness after each turn of the second.
#include "support/sound/TickOnsets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostrel::test {
namespace {

// Loud frames are turned into onset times by take, block after block, and summarize then looks for
// an onset around each whole UTC second. Blocks must arrive in time order, because the onsets have
// to be ascending for the binary search. A turn ends up either heard, with its lateness, or
// missed, and summaryText condenses the result into a line.
constexpr std::int64_t kSecondNs = 1'000'000'000;
constexpr std::int64_t kEarliestNs = 100'000'000;  // an early sound still counts for its turn
constexpr std::int64_t kLatestNs = 500'000'000;

// Nearest-rank percentile of sorted values.
double percentile(const std::vector<double>& sorted, double fraction) {
    // For 60 values, 0.5 gives rank 30 (index 29) and 0.99 gives rank 60, the largest. The input
    // must not be empty.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace

void TickOnsets::take(const MonitorBlock& block) {
    for (std::size_t i = 0; i < block.frames.size(); ++i) {
        if (std::fabs(block.frames[i]) < threshold_)
            continue;
        const std::int64_t atNs =
            block.firstFrameUtcNs + static_cast<std::int64_t>(i) * kSecondNs / block.framesPerSecond;
        // The silence is measured from the last loud frame, even one in an earlier block, so a
        // long sound gives one onset.
        if (atNs - lastLoudNs_ >= quietNs_)
            onsets_.push_back(atNs);
        lastLoudNs_ = atNs;
    }
}

TickSummary summarize(const std::vector<std::int64_t>& onsetsUtcNs, std::int64_t fromUtcNs, std::int64_t toUtcNs) {
    TickSummary summary;
    for (std::int64_t turn = (fromUtcNs / kSecondNs + 1) * kSecondNs; turn < toUtcNs; turn += kSecondNs) {
        ++summary.due;
        const auto first = std::lower_bound(onsetsUtcNs.begin(), onsetsUtcNs.end(), turn - kEarliestNs);
        // For the turn at 10 s, onsets from 9.9 s to 10.5 s count, both ends included; one at 9.98
        // s is -20 ms late.
        if (first != onsetsUtcNs.end() && *first <= turn + kLatestNs) {
            ++summary.heard;
            summary.latenessMs.push_back(static_cast<double>(*first - turn) / 1e6);
        } else {
            summary.missedTurnsUtcNs.push_back(turn);
        }
    }
    return summary;
}

std::string summaryText(const TickSummary& summary) {
    char text[160];
    std::snprintf(text, sizeof text, "heard %d of %d due", summary.heard, summary.due);
    std::string line = text;
    // Also keeps percentile and back() from an empty vector.
    if (summary.latenessMs.empty())
        return line;
    std::vector<double> sorted = summary.latenessMs;
    std::sort(sorted.begin(), sorted.end());
    std::snprintf(text, sizeof text, "; lateness p50 %.2f ms, p99 %.2f ms, max %.2f ms", percentile(sorted, 0.5),
                  percentile(sorted, 0.99), sorted.back());
    return line + text;
}

}  // namespace ostrel::test
