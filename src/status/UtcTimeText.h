// A UTC time read from text: the pulse log's own form and the shorter ones a
// user types, for the log's reader and the report's --from and --to.
#pragma once

#include <optional>
#include <string_view>

#include "os/UtcSample.h"

namespace ostrel::status {

// "2026-12-15T08:30:01.000000Z" and the shorter forms: the seconds, their
// fraction and the "Z" may be left off, a space may stand for the "T", and a
// date alone is its midnight. Always UTC. None for a text of another form, a
// date that does not exist, or one outside kFirstUtcYear to kLastUtcYear.
std::optional<os::UtcSample> parseUtcTimeText(std::string_view text);

// The same forms in any year from 0000 to 9999: what tells a time outside the
// years read from text from a text that is no time at all.
std::optional<os::UtcSample> parseUtcTimeOfAnyYear(std::string_view text);

// The years a time is read in: from the Unix epoch, before which the system
// clock does not go, to 2199, so that any such time in nanoseconds since the
// epoch, the difference of any two and either moved by a day all fit in 64 bits
// (which end in 1677 and 2262).
inline constexpr int kFirstUtcYear = 1970;
inline constexpr int kLastUtcYear = 2199;

}  // namespace ostrel::status
