// The signed log scale, in doubles: a magnitude is never negated in the integer type.
#include "status/LatenessScale.h"

#include <algorithm>
#include <cmath>

#include "status/PulseMinute.h"

namespace ostrel::status {

double signedLatenessLevel(std::int64_t latenessNs) {
    const double floor = static_cast<double>(PulseMinute::kScaleFloor.count());
    const double ceiling = static_cast<double>(PulseMinute::kScaleCeiling.count());
    const double value = static_cast<double>(latenessNs);
    const double magnitude = std::clamp(std::abs(value), floor, ceiling);
    const double side = std::log(magnitude / floor) / std::log(ceiling / floor) / 2;
    return value < 0 ? 0.5 - side : 0.5 + side;
}

}  // namespace ostrel::status
