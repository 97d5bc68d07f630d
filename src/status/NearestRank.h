// The nearest-rank percentile, for the report's figures and the setup check's
// wake-ups alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ostrel::status {

// The percentile `per1000` (500, 990, 999, 1000) of `sorted`, which is not empty:
// the smallest value with at least per1000/1000 of them at or below it, rank ceil(p * n).
template <class Value>
const Value& nearestRank(const std::vector<Value>& sorted, int per1000) {
    const std::size_t rank = (static_cast<std::size_t>(per1000) * sorted.size() + 999) / 1000;
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

}  // namespace ostrel::status
