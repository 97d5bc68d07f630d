// Reads the calendar fields digit by digit, without locale or streams.
#include "status/UtcTimeText.h"

#include <chrono>
#include <cstdint>

namespace ostrel::status {
namespace {

// `digits` decimal digits at `position`, moved past them.
bool readDigits(std::string_view text, std::size_t& position, int digits, int& value) {
    // Checked before the loop, which would otherwise read past the end of a short text.
    if (position + digits > text.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    // Moved only once the digits have all matched, so a failed read leaves the position where it
    // was, though `value` may already be overwritten.
    position += digits;
    return true;
}

// Takes one character out of `allowed`, which is a set and not a sequence: "T " accepts either a
// "T" or a space.
bool readSeparator(std::string_view text, std::size_t& position, std::string_view allowed) {
    if (position >= text.size() || allowed.find(text[position]) == std::string_view::npos)
        return false;
    ++position;
    return true;
}

// The time `text` names in any year, and its year; none for a text of another form.
std::optional<os::UtcSample> parseAnyYear(std::string_view text, int& year);

}  // namespace

// The form is judged first and the year second, so "1969-12-31" gets through parseAnyYear but
// gives none here.
std::optional<os::UtcSample> parseUtcTimeText(std::string_view text) {
    int year = 0;
    const std::optional<os::UtcSample> at = parseAnyYear(text, year);
    if (!at || year < kFirstUtcYear || year > kLastUtcYear)
        return std::nullopt;
    return at;
}

std::optional<os::UtcSample> parseUtcTimeOfAnyYear(std::string_view text) {
    int year = 0;
    return parseAnyYear(text, year);
}

namespace {

// `at` walks the text once, and an optional part is looked for only after the one before it: the
// fraction needs the seconds, and "2026-12-15T08" gives none, since an hour needs its minute.
std::optional<os::UtcSample> parseAnyYear(std::string_view text, int& year) {
    std::size_t at = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readDigits(text, at, 4, year) || !readSeparator(text, at, "-") || !readDigits(text, at, 2, month) ||
        !readSeparator(text, at, "-") || !readDigits(text, at, 2, day))
        return std::nullopt;
    std::int64_t nanoseconds = 0;
    if (at < text.size() && text[at] != 'Z') {
        if (!readSeparator(text, at, "T ") || !readDigits(text, at, 2, hour) || !readSeparator(text, at, ":") ||
            !readDigits(text, at, 2, minute))
            return std::nullopt;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!readDigits(text, at, 2, second))
                return std::nullopt;
            if (at < text.size() && text[at] == '.') {
                ++at;
                // The first decimal is worth 100'000'000 ns and the next a tenth of that: ".25"
                // gives 200'000'000 + 50'000'000. From the tenth digit on the scale is 0, so a
                // long run adds nothing before the length check turns it down.
                std::int64_t scale = 100'000'000;
                const std::size_t first = at;
                for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
                    nanoseconds += (text[at] - '0') * scale;
                if (at == first || at - first > 9)
                    return std::nullopt;
            }
        }
    }
    if (at < text.size() && text[at] == 'Z')
        ++at;
    // Whatever is left over, such as an offset "+01:00", makes the whole text none instead of
    // being passed over.
    if (at != text.size())
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // 23:59:60 is a leap second, which the log never writes: the clock repeats :59.
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Relies on the date.ok() above: sys_days would count 2026-02-30 on into March.
    const std::int64_t days = sys_days{date}.time_since_epoch().count();
    const std::int64_t seconds = days * os::UtcSample::kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return os::UtcSample{seconds, static_cast<std::int32_t>(nanoseconds)};
}

}  // namespace
}  // namespace ostrel::status
