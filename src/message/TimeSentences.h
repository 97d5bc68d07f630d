// The NMEA-0183 sentences that name a pulse's second: ZDA and RMC, each
// "$", comma-separated fields, "*", two hex digits of the XOR checksum, CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "message/MessageFormat.h"

namespace ostrel::message {

// The UTC second a message names.
struct NamedSecond {
    std::int64_t utcSeconds = 0;  // since the epoch, the second's start
    // An inserted leap second: the clock reads 23:59:59 a second time, and the
    // message says 23:59:60 of the same day.
    bool leapSecond = false;
    bool operator==(const NamedSecond&) const = default;
};

// The two hex digits, upper case, of the XOR of every byte of `body` (what lies between "$" and "*").
std::string nmeaChecksum(std::string_view body);
// "$" body "*" checksum CR LF.
std::string nmeaSentence(std::string_view body);

// "$GPZDA,120007.00,02,01,2027,00,00*hh\r\n": time, day, month, year, local zone 00,00.
std::string zdaSentence(Talker talker, const NamedSecond& second);

// "$GPRMC,120007.00,A,5213.2580,N,00007.3080,E,0.0,0.0,020127,,,A*hh\r\n": time,
// status (A with a trusted clock, else V), latitude ddmm.mmmm and N/S,
// longitude dddmm.mmmm and E/W, speed and course (0.0, or empty without a
// position), date ddmmyy, no magnetic variation, mode (A, or N with V).
// Without a valid position its four fields are empty.
std::string rmcSentence(Talker talker, const NamedSecond& second, bool trusted,
                        const std::optional<Position>& position);

// The bytes written after the pulse: ZDA, then RMC, as `format` chooses; empty for none.
std::string timeMessage(const MessageFormat& format, const NamedSecond& second, bool trusted);

// How many bytes timeMessage() writes for `format`: the same at every second,
// each field having a fixed width.
std::size_t timeMessageBytes(const MessageFormat& format);

}  // namespace ostrel::message
