// Calendar dates from seconds since the epoch, by the proleptic Gregorian calendar.
#include "text/UtcText.h"

#include <chrono>
#include <cstdio>

namespace ostrel::text {
namespace {

// Formats a clock sample as an ISO 8601 date or timestamp. Both texts get their date from
// civilDate, which turns the sample's seconds into a day number with floorDivide and lets the
// chrono calendar name the day; the time of day comes from the sample's own accessors.
constexpr std::int64_t kSecondsPerDay = 86'400;

struct CivilDate {
    int year;
    unsigned month, day;
};

// Plain division cuts toward zero and would put times before 1970 a day late: -1 s has quotient 0
// and remainder -1, so the result is -1, 1969-12-31. Needs a positive divisor.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

CivilDate civilDate(const os::UtcSample& sample) {
    using namespace std::chrono;
    const year_month_day date{sys_days{days{floorDivide(sample.seconds, kSecondsPerDay)}}};
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())};
}

}  // namespace

std::string utcDateText(const os::UtcSample& sample) {
    const CivilDate date = civilDate(sample);
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", date.year, date.month, date.day);
    // snprintf reports a failure as a negative length, which becomes an empty text here.
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string utcTimestampText(const os::UtcSample& sample) {
    const CivilDate date = civilDate(sample);
    char buffer[48];
    const int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%06dZ", date.year,
                                     date.month, date.day, sample.hour(), sample.minute(), sample.second(),
                                     static_cast<int>(sample.nanoseconds / os::UtcSample::kNanosecondsPerMicrosecond));
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace ostrel::text
