// Parsing of an armed run's start.
#include "pulse/StartTime.h"

#include <chrono>
#include <cstdio>

namespace ostrel::pulse {
namespace {

// "HH:MM:SS" at `text`'s start, as seconds since midnight.
std::optional<std::int64_t> timeOfDayIn(const std::string& text) {
    int hour = 0, minute = 0, second = 0, used = 0;
    // The return value of sscanf does not count %n, so 3 means that all three numbers were read.
    // Requiring `used` to be 8 as well refuses leftovers: "1:02:03x" has the right length but
    // stops at 7. A leap second, 23:59:60, is refused.
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &hour, &minute, &second, &used) != 3 ||
        used != 8 || hour > 23 || minute > 59 || second > 59 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    return hour * 3600 + minute * 60 + second;
}

// The latest start taken: well before the nanosecond count of a UtcSample overflows
// (2262-04-11T23:47:16Z), so that a run armed for it still counts its seconds after.
constexpr std::int64_t kLatestStartSeconds =
    std::chrono::sys_days{std::chrono::year{2262} / 1 / 1}.time_since_epoch().count() * os::UtcSample::kSecondsPerDay;

// "2262-01-01T00:00:00Z", for any date parseStartTime reads.
std::string dateTimeText(std::int64_t secondsSinceEpoch) {
    using namespace std::chrono;
    // Division and remainder split the count correctly only from the epoch on; below zero they
    // would round towards zero and give a negative time of day. 86461 gives day 1 and second 61,
    // so 1970-01-02T00:01:01Z.
    const std::int64_t days = secondsSinceEpoch / os::UtcSample::kSecondsPerDay;
    const std::int64_t secondOfDay = secondsSinceEpoch % os::UtcSample::kSecondsPerDay;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                  static_cast<int>(secondOfDay % 60));
    return text;
}

}  // namespace

std::optional<std::string> startTimeRefusal(const StartTime& start, const os::UtcSample& now) {
    // A time of day counts from midnight, so comparing it with the epoch seconds below would make
    // it look long past.
    if (start.timeOfDay)
        return std::nullopt;
    if (start.seconds > kLatestStartSeconds)
        return dateTimeText(start.seconds) + " is later than " + dateTimeText(kLatestStartSeconds) +
               ", the latest start the program can count to.";
    // A start falls on a whole second, so `now` may equal it exactly but not be even a nanosecond
    // beyond it.
    if (start.seconds < now.seconds || (start.seconds == now.seconds && now.nanoseconds > 0))
        return dateTimeText(start.seconds) +
               " has already passed: name a time still to come, or a time of day for its next occurrence.";
    return std::nullopt;
}

std::optional<StartTime> parseStartTime(const std::string& text) {
    if (const std::optional<std::int64_t> secondOfDay = timeOfDayIn(text))
        return StartTime{*secondOfDay, true};
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[19] != 'Z')
        return std::nullopt;
    int year = 0, month = 0, day = 0, used = 0;
    // The date must end at index 10, where the 'T' was found.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 || used != 10)
        return std::nullopt;
    const std::optional<std::int64_t> secondOfDay = timeOfDayIn(text.substr(11, 8));
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // The calendar check comes before the conversion to days: 2026-02-29 has fields in range but
    // is no date, while 2028-02-29 is one.
    if (!secondOfDay || year < 1970 || !date.ok())
        return std::nullopt;
    // Whole days become seconds before the time of day is added: 1970-01-02T00:00:01Z is 1 * 86400
    // + 1 = 86401.
    return StartTime{sys_days{date}.time_since_epoch().count() * os::UtcSample::kSecondsPerDay + *secondOfDay, false};
}

os::UtcSample startInstant(const StartTime& start, const os::UtcSample& now) {
    if (!start.timeOfDay)
        return {start.seconds, 0};
    // Despite its name, `day` is in seconds: the epoch second of the midnight that began the day
    // of `now`.
    const std::int64_t day = now.seconds - (now.hour() * 3600 + now.minute() * 60 + now.second());
    std::int64_t seconds = day + start.seconds;
    // Compared in nanoseconds so that a second already begun counts as past: for 12:00:00, a `now`
    // of 12:00:00.0 gives today, and 12:00:00.5 gives tomorrow.
    if (os::UtcSample{seconds, 0}.totalNanoseconds() < now.totalNanoseconds())
        seconds += os::UtcSample::kSecondsPerDay;
    return {seconds, 0};
}

std::string startTimeWords() { return "a UTC time such as 2026-12-16T12:00:00Z or 12:00:00"; }

}  // namespace ostrel::pulse
