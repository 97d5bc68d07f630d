// The time an armed run starts at, as the command line names it: a UTC date
// and time ("2026-12-16T12:00:00Z") or a time of day ("12:00:00"), meaning
// its next occurrence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/UtcSample.h"

namespace ostrel::timing {

struct StartTime {
    std::int64_t seconds = 0;  // since the epoch, or since midnight for a time of day
    bool timeOfDay = false;

    bool operator==(const StartTime&) const = default;
};

// Nothing for text that is neither form, or a field out of its range.
std::optional<StartTime> parseStartTime(const std::string& text);
// "a UTC time such as 2026-12-16T12:00:00Z or 12:00:00": what parseStartTime takes, for the user.
std::string startTimeWords();

// The instant `start` names as of `now`: a time of day at or after now, today or tomorrow (UTC).
os::UtcSample startInstant(const StartTime& start, const os::UtcSample& now);

// "armed for 12:00:00 UTC, in 2 min 5 s", from `now` to `start`.
std::string armedWords(const os::UtcSample& start, const os::UtcSample& now);

}  // namespace ostrel::timing
