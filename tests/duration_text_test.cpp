// Each unit's formatter: zero, below the unit, the rounding edges and negative values.
#include "text/DurationText.h"

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace ostrel::text {
namespace {

using std::chrono::nanoseconds;

// One call of a formatter and the exact text it must give, with the unit and the space before it.
struct DurationCase {
    const char* name;
    // Holds the call and not its result, so the formatter runs inside the test and not while the
    // table is being built. It also lets formatters with different parameters share one table.
    std::function<std::string()> format;
    const char* expected;
};

class DurationTextTest : public testing::TestWithParam<DurationCase> {};

// The expected side is a plain character pointer, but the other side is a std::string, so the
// contents are compared and not the addresses.
TEST_P(DurationTextTest, WritesTheUnitsFigure) { EXPECT_EQ(GetParam().format(), GetParam().expected); }

// The fixed-unit formatters round to the nearest: 2'349 ns is 2.3 µs and 2'350 ns is 2.4 µs. A
// value that rounds to zero loses its minus, and 999'960 ns becomes 1000.0 µs without changing
// unit. By default durationText picks the unit and cuts off instead: 2'899'999 ns gives 2.8 ms,
// not 2.9. The least nanosecond count is there because negating it would overflow. With Figure it
// rounds and stops at milliseconds, so about -16 s reads -16005.00 ms. Countdowns take whole
// seconds: 7'500 is 2 h 5 min, and a negative count reads 0 s.
INSTANTIATE_TEST_SUITE_P(
    Units, DurationTextTest,
    testing::Values(
        DurationCase{"MicrosecondsZero", [] { return text::microsecondsText(0); }, "0.0 µs"},
        DurationCase{"MicrosecondsRoundDown", [] { return text::microsecondsText(2'349); }, "2.3 µs"},
        DurationCase{"MicrosecondsHalfRoundsUp", [] { return text::microsecondsText(2'350); }, "2.4 µs"},
        DurationCase{"MicrosecondsTinyNegativeHasNoMinus", [] { return text::microsecondsText(-40); }, "0.0 µs"},
        DurationCase{"MicrosecondsNegativeKeepsItsSign", [] { return text::microsecondsText(-2'350); }, "-2.4 µs"},
        DurationCase{"MicrosecondsCarryIntoTheWhole", [] { return text::microsecondsText(999'960); }, "1000.0 µs"},
        DurationCase{"MillisecondsTwoDecimals", [] { return text::millisecondsText(100'012'345, 2); }, "100.01 ms"},
        DurationCase{"MillisecondsSubUnit", [] { return text::millisecondsText(4'999, 2); }, "0.00 ms"},
        DurationCase{"MillisecondsHalfRoundsAwayFromZero", [] { return text::millisecondsText(-5'000, 2); },
                     "-0.01 ms"},
        DurationCase{"MillisecondsWhole", [] { return text::millisecondsText(1'000'000, 0); }, "1 ms"},
        DurationCase{"MillisecondsBoundRoundsUp", [] { return text::millisecondsText(750'001, 1, text::Rounding::Up); },
                     "0.8 ms"},
        DurationCase{"MillisecondsBoundExactStays",
                     [] { return text::millisecondsText(12'000'000, 0, text::Rounding::Up); }, "12 ms"},
        DurationCase{"AdaptiveBelowAMillisecondIsWholeMicroseconds",
                     [] { return text::durationText(nanoseconds{840'999}); }, "840 µs"},
        DurationCase{"AdaptiveMillisecondsTruncated", [] { return text::durationText(nanoseconds{2'899'999}); },
                     "2.8 ms"},
        DurationCase{"AdaptiveSeconds", [] { return text::durationText(std::chrono::seconds{16}); }, "16.0 s"},
        DurationCase{"AdaptiveZero", [] { return text::durationText(nanoseconds{0}); }, "0 µs"},
        DurationCase{"AdaptiveLeastKeepsItsUnit", [] { return text::durationText(nanoseconds::min()); },
                     "-9223372036.8 s"},
        DurationCase{"FigureMicrosecondsNearest",
                     [] { return text::durationText(nanoseconds{2'350}, text::DurationDetail::Figure); }, "2.4 µs"},
        DurationCase{"FigureCarryStaysInMicroseconds",
                     [] { return text::durationText(nanoseconds{999'960}, text::DurationDetail::Figure); },
                     "1000.0 µs"},
        DurationCase{"FigureMillisecondsNeverSeconds",
                     [] { return text::durationText(nanoseconds{-16'004'999'999}, text::DurationDetail::Figure); },
                     "-16005.00 ms"},
        DurationCase{"CountdownSeconds", [] { return text::countdownText(45); }, "45 s"},
        DurationCase{"CountdownMinutes", [] { return text::countdownText(200); }, "3 min 20 s"},
        DurationCase{"CountdownHours", [] { return text::countdownText(7'500); }, "2 h 5 min"},
        DurationCase{"CountdownPastIsZero", [] { return text::countdownText(-3); }, "0 s"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::text
