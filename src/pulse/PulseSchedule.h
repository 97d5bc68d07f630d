// When pulses leave: the period on the time grid, an offset from each place on
// it, the time scale the grid is counted on, and whether pulses are held while
// the kernel does not trust its clock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "os/KernelClockState.h"
#include "pulse/PulseShape.h"

namespace ostrel::pulse {

// UTC is the system clock; TAI is UTC plus the kernel's TAI offset; GPS is TAI minus 19 s.
enum class TimeScale : std::uint8_t { Utc, Tai, Gps };

struct PulseSchedule {
    std::chrono::milliseconds period{1000};  // one of kPulsePeriods
    std::chrono::microseconds offset{0};     // added to every target; negative leaves early
    TimeScale scale = TimeScale::Utc;
    bool holdUnsynchronized = false;               // no pulse while the kernel does not trust its clock...
    std::chrono::milliseconds holdAboveError{10};  // ...or its error bound is above this

    // The one train that leaves without a schedule: each UTC second, on time.
    bool isEverySecond() const { return period == std::chrono::seconds{1} && offset.count() == 0; }
    bool operator==(const PulseSchedule&) const = default;
};

// The periods that divide the second or the day evenly, so that every pulse
// has a fixed place on the grid; shortest first.
inline constexpr std::array<std::chrono::milliseconds, 20> kPulsePeriods{
    std::chrono::milliseconds{20},  std::chrono::milliseconds{50},  std::chrono::milliseconds{100},
    std::chrono::milliseconds{200}, std::chrono::milliseconds{250}, std::chrono::milliseconds{500},
    std::chrono::seconds{1},        std::chrono::seconds{2},        std::chrono::seconds{5},
    std::chrono::seconds{10},       std::chrono::seconds{15},       std::chrono::seconds{20},
    std::chrono::seconds{30},       std::chrono::minutes{1},        std::chrono::minutes{2},
    std::chrono::minutes{5},        std::chrono::minutes{10},       std::chrono::minutes{15},
    std::chrono::minutes{30},       std::chrono::hours{1}};

// The largest offset either way, whatever the period.
inline constexpr std::chrono::milliseconds kMaxPulseOffset{500};
// The pre-trigger's pulse leaves this long before each pulse...
inline constexpr std::chrono::milliseconds kPreTriggerLead{50};
// ...so its period must leave room for it.
inline constexpr std::chrono::milliseconds kMinPreTriggerPeriod{100};
// GPS time runs this far behind TAI.
inline constexpr std::chrono::seconds kGpsBehindTai{19};
// The error bound above which a held run holds, 1 ms to a minute.
inline constexpr std::chrono::milliseconds kMaxHoldAboveError{60'000};

// Why `schedule` cannot be used with `shape` and the pre-trigger on or off, as
// one sentence for the user; nothing when it can. Checks only what goes
// together: each value's own range is the parser's.
std::optional<std::string> scheduleProblem(const PulseSchedule& schedule, const PulseShape& shape, bool preTrigger);

// Why `scale` cannot be counted with the kernel's TAI offset `taiOffsetSeconds`,
// as one sentence with its fix; nothing when it can (UTC always can).
std::optional<std::string> timeScaleProblem(TimeScale scale, std::int64_t taiOffsetSeconds);
// "TAI offset 37 s", or "TAI offset not set" for 0.
std::string taiOffsetWords(std::int64_t taiOffsetSeconds);

// The schedule in words for the status, "every 100 ms, −1.5 ms", "every minute
// on GPS time"; empty for the one train without a schedule (each UTC second).
std::string scheduleWords(const PulseSchedule& schedule);

// Whether `schedule` holds its pulses back with the kernel's clock in `state`:
// the one rule for the pulses, their sounds and their words.
bool holdsPulses(const PulseSchedule& schedule, const os::KernelClockState& state);
// Why `schedule` holds its pulses back with the kernel's clock in `state`, "clock
// not synchronized" or "error bound 25.0 ms above 10 ms"; nothing when it does not.
std::optional<std::string> holdReason(const PulseSchedule& schedule, const os::KernelClockState& state);

// The longest pulse width the period allows: half the period below a second,
// kMaxPulseWidth from a second up.
std::chrono::milliseconds maxPulseWidthFor(std::chrono::milliseconds period);

// The words of the settings file and the command line. Periods: "100ms", "1s",
// "1min", "1h" (parsed in any case). Offsets: a signed decimal with "ms" or
// "us" ("-1.5ms", "+250us", "0"), to the microsecond. Scales: "UTC", "TAI", "GPS".
std::string periodName(std::chrono::milliseconds period);
std::optional<std::chrono::milliseconds> parsePeriod(const std::string& text);
// The accepted periods, for a refusal: "20ms, 50ms, …, 1h".
std::string periodList();
std::string offsetName(std::chrono::microseconds offset);
std::optional<std::chrono::microseconds> parseOffset(const std::string& text);
// "a signed duration to the microsecond, at most 500 ms either way (-1.5ms, +250us, 0)".
std::string offsetWords();
const char* timeScaleName(TimeScale scale);
std::optional<TimeScale> parseTimeScale(const std::string& text);
// The error bound to hold above: whole milliseconds, digits only, 1 to kMaxHoldAboveError.
std::optional<std::chrono::milliseconds> parseHoldAboveError(const std::string& text);
// "a whole number of ms from 1 to 60000".
std::string holdAboveErrorWords();

}  // namespace ostrel::pulse
