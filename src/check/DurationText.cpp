// Formats a duration in the largest unit that keeps it readable.
#include "check/DurationText.h"

namespace ostrel::check {

std::string durationText(std::chrono::nanoseconds duration) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
    if (us < 1000)
        return std::to_string(us) + " us";
    if (us < 1'000'000)
        return std::to_string(us / 1000) + "." + std::to_string(us % 1000 / 100) + " ms";
    return std::to_string(us / 1'000'000) + "." + std::to_string(us % 1'000'000 / 100'000) + " s";
}

}  // namespace ostrel::check
