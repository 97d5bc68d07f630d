// Writes ZDA and RMC sentences, field by field.
#include "message/TimeSentences.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "os/UtcSample.h"

namespace ostrel::message {
namespace {

// Builds the bytes of a time message from one whole UTC second. The second is split into calendar
// fields by integer arithmetic, the fields are printed into a sentence body, and the body is then
// framed with its checksum and line end. The message joins the chosen sentences, and its length is
// measured by building one. Nothing is kept between calls, so they may come in any order.
constexpr std::int64_t kDaySeconds = os::UtcSample::kSecondsPerDay;
constexpr int kLastSecond = 59;
// Positions are written to 0.0001 minute of arc: 60 minutes of 10'000 steps a degree.
constexpr std::int64_t kStepsPerMinute = 10'000;
constexpr std::int64_t kStepsPerDegree = 60 * kStepsPerMinute;

// UTC calendar parts of one second; second reaches 60 only for an inserted leap second.
struct Fields {
    int year;
    unsigned month, day;
    int hour, minute, second;
};

// Rounds toward minus infinity for a positive divisor, where plain division truncates toward zero:
// -1 by 86400 gives -1, not 0.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return value % divisor < 0 ? quotient - 1 : quotient;
}

Fields fieldsOf(const NamedSecond& named) {
    using namespace std::chrono;
    const std::int64_t day = floorDivide(named.utcSeconds, kDaySeconds);
    // Never negative, thanks to the floored day: second -1 is day -1 with 86399 left, 23:59:59 on
    // 31 December 1969.
    const std::int64_t ofDay = named.utcSeconds - day * kDaySeconds;
    const year_month_day date{sys_days{days{day}}};
    Fields fields{static_cast<int>(date.year()),     static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay / 60 % 60), static_cast<int>(ofDay % 60)};
    // The repeated 23:59:59 is said as 23:59:60; the date stays the day's own.
    if (named.leapSecond && ofDay == kDaySeconds - 1)
        fields.second = kLastSecond + 1;
    return fields;
}

std::string printed(const char* format, auto... values) {
    char buffer[96];
    const int length = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string timeField(const Fields& fields) {
    return printed("%02d%02d%02d.00", fields.hour, fields.minute, fields.second);
}

// "5213.2580,N" or "00007.3080,W": degrees with `degreeDigits` digits, minutes to four decimals.
std::string coordinateFields(double degrees, int degreeDigits, char positive, char negative) {
    // The sign is dropped here and told by the letter alone. 52.2209667 degrees becomes 31332580
    // steps: 52 degrees and 132580 steps over, printed as 5213.2580. A negative value that rounds
    // to 0 steps takes the positive letter.
    const std::int64_t steps = std::llround(std::fabs(degrees) * static_cast<double>(kStepsPerDegree));
    const std::int64_t whole = steps / kStepsPerDegree;
    const std::int64_t minuteSteps = steps % kStepsPerDegree;
    // Rounded in whole steps, so that 59.99999' carries into the degree instead of reading 60.0000'.
    return printed("%0*lld%02lld.%04lld,%c", degreeDigits, static_cast<long long>(whole),
                   static_cast<long long>(minuteSteps / kStepsPerMinute),
                   static_cast<long long>(minuteSteps % kStepsPerMinute),
                   degrees < 0.0 && steps != 0 ? negative : positive);
}

}  // namespace

std::string nmeaChecksum(std::string_view body) {
    unsigned sum = 0;
    // Without the cast to unsigned char, a byte from 0x80 up could sign-extend and push the sum
    // past two hex digits.
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return printed("%02X", sum);
}

std::string nmeaSentence(std::string_view body) {
    std::string sentence;
    // Six bytes surround the body: the dollar sign, the asterisk, two hex digits, CR and LF.
    sentence.reserve(body.size() + 6);
    sentence += '$';
    sentence += body;
    sentence += '*';
    sentence += nmeaChecksum(body);
    sentence += "\r\n";
    return sentence;
}

std::string zdaSentence(Talker talker, const NamedSecond& second) {
    const Fields fields = fieldsOf(second);
    return nmeaSentence(printed("%sZDA,%s,%02u,%02u,%04d,00,00", talkerName(talker), timeField(fields).c_str(),
                                fields.day, fields.month, fields.year));
}

std::string rmcSentence(Talker talker, const NamedSecond& second, bool trusted,
                        const std::optional<Position>& position) {
    const Fields fields = fieldsOf(second);
    const bool placed = position && isValidPosition(*position);
    // The empty forms keep every comma, so later fields hold their positions whether or not there
    // is a place.
    const std::string place = placed ? coordinateFields(position->latitudeDeg, 2, 'N', 'S') + "," +
                                           coordinateFields(position->longitudeDeg, 3, 'E', 'W')
                                     : std::string(",,,");
    // A receiver that stands still: speed and course 0 where it has a place.
    const char* motion = placed ? "0.0,0.0" : ",";
    return nmeaSentence(printed("%sRMC,%s,%c,%s,%s,%02u%02u%02d,,,%c", talkerName(talker), timeField(fields).c_str(),
                                trusted ? 'A' : 'V', place.c_str(), motion, fields.day, fields.month, fields.year % 100,
                                trusted ? 'A' : 'N'));
}

std::string timeMessage(const MessageFormat& format, const NamedSecond& second, bool trusted) {
    std::string message;
    if (sendsZda(format.sentences))
        message += zdaSentence(format.talker, second);
    if (sendsRmc(format.sentences))
        message += rmcSentence(format.talker, second, trusted, format.position);
    return message;
}

// Any second and either trust give the same length, as status and mode stay one letter each, so
// the epoch serves.
std::size_t timeMessageBytes(const MessageFormat& format) { return timeMessage(format, NamedSecond{}, true).size(); }

}  // namespace ostrel::message
