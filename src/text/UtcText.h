// ISO 8601 texts of a UTC clock sample, for file names and logs.
#pragma once

#include <string>

#include "os/UtcSample.h"

namespace ostrel::text {

// The UTC date: "2026-12-15".
std::string utcDateText(const os::UtcSample& sample);

// The UTC date and time to the microsecond, truncated: "2026-12-15T08:30:01.000000Z".
std::string utcTimestampText(const os::UtcSample& sample);

}  // namespace ostrel::text
