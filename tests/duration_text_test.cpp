// Each unit's formatter: zero, below the unit, the rounding edges and negative values.
#include "os/DurationText.h"

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace ostrel::os {
namespace {

using std::chrono::nanoseconds;

// One row of the table. `format` holds the call to a formatter and not its result, so functions
// with different parameters fit one table and the call runs inside the test body. `name` becomes
// the last part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct DurationCase {
    const char* name;
    std::function<std::string()> format;
    const char* expected;
};

class DurationTextTest : public testing::TestWithParam<DurationCase> {};

TEST_P(DurationTextTest, WritesTheUnitsFigure) { EXPECT_EQ(GetParam().format(), GetParam().expected); }

// The microsecond and millisecond formatters take nanoseconds and by default round to the nearest
// last digit, halves away from zero. With two decimals of a millisecond one step is 10'000 ns, so
// 4'999 gives 0.00 and -5'000 gives -0.01. Rounding does not change the unit: 999'960 ns stays in
// microseconds as 1000.0. The adaptive text truncates instead, so 2'899'999 ns is 2.8 ms and not
// 2.9. The countdown takes seconds: 7'500 is 2 h and 300 s left over.
INSTANTIATE_TEST_SUITE_P(
    Units, DurationTextTest,
    testing::Values(
        DurationCase{"MicrosecondsZero", [] { return microsecondsText(0); }, "0.0 µs"},
        DurationCase{"MicrosecondsRoundDown", [] { return microsecondsText(2'349); }, "2.3 µs"},
        DurationCase{"MicrosecondsHalfRoundsUp", [] { return microsecondsText(2'350); }, "2.4 µs"},
        DurationCase{"MicrosecondsTinyNegativeHasNoMinus", [] { return microsecondsText(-40); }, "0.0 µs"},
        DurationCase{"MicrosecondsNegativeKeepsItsSign", [] { return microsecondsText(-2'350); }, "-2.4 µs"},
        DurationCase{"MicrosecondsCarryIntoTheWhole", [] { return microsecondsText(999'960); }, "1000.0 µs"},
        DurationCase{"MillisecondsTwoDecimals", [] { return millisecondsText(100'012'345, 2); }, "100.01 ms"},
        DurationCase{"MillisecondsSubUnit", [] { return millisecondsText(4'999, 2); }, "0.00 ms"},
        DurationCase{"MillisecondsHalfRoundsAwayFromZero", [] { return millisecondsText(-5'000, 2); }, "-0.01 ms"},
        DurationCase{"MillisecondsWhole", [] { return millisecondsText(1'000'000, 0); }, "1 ms"},
        DurationCase{"MillisecondsBoundRoundsUp", [] { return millisecondsText(750'001, 1, Rounding::Up); }, "0.8 ms"},
        DurationCase{"MillisecondsBoundExactStays", [] { return millisecondsText(12'000'000, 0, Rounding::Up); },
                     "12 ms"},
        DurationCase{"AdaptiveBelowAMillisecondIsWholeMicroseconds", [] { return durationText(nanoseconds{840'999}); },
                     "840 µs"},
        DurationCase{"AdaptiveMillisecondsTruncated", [] { return durationText(nanoseconds{2'899'999}); }, "2.8 ms"},
        DurationCase{"AdaptiveSeconds", [] { return durationText(std::chrono::seconds{16}); }, "16.0 s"},
        DurationCase{"AdaptiveZero", [] { return durationText(nanoseconds{0}); }, "0 µs"},
        DurationCase{"CountdownSeconds", [] { return countdownText(45); }, "45 s"},
        DurationCase{"CountdownMinutes", [] { return countdownText(200); }, "3 min 20 s"},
        DurationCase{"CountdownHours", [] { return countdownText(7'500); }, "2 h 5 min"},
        DurationCase{"CountdownPastIsZero", [] { return countdownText(-3); }, "0 s"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::os
