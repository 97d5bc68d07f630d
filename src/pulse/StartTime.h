// The time an armed run starts at, as the command line names it: a UTC date
// and time ("2026-12-16T12:00:00Z") or a time of day ("12:00:00"), meaning
// its next occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/UtcSample.h"

namespace ostrel::pulse {

struct StartTime {
    std::int64_t seconds = 0;  // since the epoch, or since midnight for a time of day
    bool timeOfDay = false;

    bool operator==(const StartTime&) const = default;
};

// Nothing for text that is neither form, or a field out of its range.
std::optional<StartTime> parseStartTime(const std::string& text);
// "a UTC time such as 2026-12-16T12:00:00Z or 12:00:00": what parseStartTime takes, for the user.
std::string startTimeWords();

// Why `start` cannot arm a run as of `now`, in one sentence: a date later than the
// latest start the program can count to (its nanoseconds since the epoch fit 64 bits
// until 2262), or a date already past. Nothing for a date still to come, or for a
// time of day, which always has a next occurrence.
std::optional<std::string> startTimeRefusal(const StartTime& start, const os::UtcSample& now);

// The instant `start` names as of `now`: a time of day at or after now, today or tomorrow (UTC).
os::UtcSample startInstant(const StartTime& start, const os::UtcSample& now);

}  // namespace ostrel::pulse
