// Limits, names and parsing of the pulse schedule, and the grid it sets.
#include "pulse/PulseSchedule.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "pulse/PulseGrid.h"
#include "pulse/WordCase.h"
#include "text/DurationText.h"

namespace ostrel::pulse {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Checks a schedule, converts it to and from text, and reduces it to the nanosecond figures of a
// PulseGrid. Text enters through the parse functions, which return nothing for input they refuse;
// scheduleProblem then judges how the values go together, and timeScaleProblem whether the scale
// can be counted. PulseGrid::of does no checking, so both belong before it. The name functions
// write the spellings that the parsers accept, so the two sides must change together.
constexpr std::int64_t kNsPerSecond = 1'000'000'000;
constexpr std::int64_t kUsPerMs = 1'000;

// False for empty text. The number parsers call this before std::stoll or std::stoi, which would
// throw on text without digits. The lambda takes unsigned char because std::isdigit is undefined
// for negative values.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool isPulsePeriod(milliseconds period) {
    return std::find(kPulsePeriods.begin(), kPulsePeriods.end(), period) != kPulsePeriods.end();
}

}  // namespace

// A 20 ms period allows 10 ms; from 1 s up the fixed maximum applies.
milliseconds maxPulseWidthFor(milliseconds period) {
    return period < std::chrono::seconds{1} ? period / 2 : kMaxPulseWidth;
}

// Returns the first rule broken, so the order decides which sentence the user sees. The period
// comes first because the later rules and their sentences build on it.
std::optional<std::string> scheduleProblem(const PulseSchedule& schedule, const PulseShape& shape, bool preTrigger) {
    if (!isPulsePeriod(schedule.period))
        return "The period must be one of " + periodList() + ".";
    const microseconds offset = schedule.offset < microseconds{0} ? -schedule.offset : schedule.offset;
    if (offset > kMaxPulseOffset)
        return "The offset must be at most " + std::to_string(kMaxPulseOffset.count()) + " ms either way.";
    // Strictly less than half: at 1 s, an offset of 500 ms gives 1000 ms >= 1000 ms and is
    // refused, though it is within kMaxPulseOffset. It needs a period of 2 s or more.
    if (offset * 2 >= schedule.period)
        return "With a period of " + periodName(schedule.period) + ", the offset must be less than half of it (" +
               offsetName(std::chrono::duration_cast<microseconds>(schedule.period) / 2) + ").";
    if (preTrigger && schedule.period < kMinPreTriggerPeriod)
        return "Pre-trig needs a period of at least " + periodName(kMinPreTriggerPeriod) + ", so that its pulse " +
               std::to_string(kPreTriggerLead.count()) + " ms before each pulse leaves room.";
    if (shape.width > maxPulseWidthFor(schedule.period))
        return "With a period of " + periodName(schedule.period) + ", the pulse width can be at most " +
               std::to_string(maxPulseWidthFor(schedule.period).count()) +
               " ms, so that each pulse ends before the next begins.";
    // Checked even when holdUnsynchronized is off.
    if (schedule.holdAboveError < milliseconds{1} || schedule.holdAboveError > kMaxHoldAboveError)
        return "The error bound to hold above must be between 1 and " + std::to_string(kMaxHoldAboveError.count()) +
               " ms.";
    return std::nullopt;
}

// An offset of 0 is read as "not set". Counting on with it would put TAI level with UTC and GPS 19
// s behind it.
std::optional<std::string> timeScaleProblem(TimeScale scale, std::int64_t taiOffsetSeconds) {
    if (scale == TimeScale::Utc || taiOffsetSeconds != 0)
        return std::nullopt;
    return std::string(timeScaleName(scale)) +
           " time needs the kernel's TAI offset, which is not set on this machine: a time service that knows "
           "the leap seconds sets it (sudo apt-get install chrony; its leapsectz line in /etc/chrony/chrony.conf "
           "does it).";
}

std::string taiOffsetWords(std::int64_t taiOffsetSeconds) {
    return taiOffsetSeconds == 0 ? "TAI offset not set" : "TAI offset " + std::to_string(taiOffsetSeconds) + " s";
}

std::string scheduleWords(const PulseSchedule& schedule) {
    using namespace std::chrono;
    // isEverySecond looks only at period and offset, so the scale is tested here too.
    if (schedule.isEverySecond() && schedule.scale == TimeScale::Utc)
        return {};
    const milliseconds period = schedule.period;
    // Each step names the period in one unit and drops any remainder, which is exact for the
    // values in kPulsePeriods. A period of 90 s would read "1 min", so a new entry there may need
    // a new step here.
    std::string words = "every ";
    if (period < seconds{1})
        words += std::to_string(period.count()) + " ms";
    else if (period == seconds{1})
        words += "second";
    else if (period < minutes{1})
        words += std::to_string(duration_cast<seconds>(period).count()) + " s";
    else if (period == minutes{1})
        words += "minute";
    else if (period < hours{1})
        words += std::to_string(duration_cast<minutes>(period).count()) + " min";
    else
        words += "hour";
    if (const std::int64_t us = schedule.offset.count(); us != 0) {
        // A true minus sign, as the status shows figures.
        const std::string sign = us < 0 ? "\u2212" : "+";
        const std::int64_t magnitude = std::llabs(us);
        // Reuses offsetName and drops its "+": 1500 us gives "+1.5ms", then "1.5ms", then "1.5
        // ms". The test for non-zero above is needed, since offsetName gives a bare "0" with no
        // sign or unit to cut.
        std::string figure = offsetName(microseconds{magnitude}).substr(1);
        figure.insert(figure.size() - 2, " ");
        if (figure.ends_with("us"))
            figure.replace(figure.size() - 2, 2, "\u00b5s");
        words += ", " + sign + figure;
    }
    if (schedule.scale != TimeScale::Utc)
        words += std::string(" on ") + timeScaleName(schedule.scale) + " time";
    return words;
}

bool holdsPulses(const PulseSchedule& schedule, const os::KernelClockState& state) {
    // The bound is passed in microseconds: 10 ms becomes 10000.
    return schedule.holdUnsynchronized && state.untrustedAbove(microseconds{schedule.holdAboveError}.count());
}

std::optional<std::string> holdReason(const PulseSchedule& schedule, const os::KernelClockState& state) {
    if (!holdsPulses(schedule, state))
        return std::nullopt;
    // Lack of synchronization is named first, even when the error bound is over the limit as well.
    if (state.unsynchronized)
        return "clock not synchronized";
    return "error bound " +
           text::millisecondsText(std::chrono::nanoseconds(microseconds{state.maxErrorUs}).count(), 1) + " above " +
           text::millisecondsText(std::chrono::nanoseconds{schedule.holdAboveError}.count(), 0);
}

// Uses the largest unit that divides the period exactly, so nothing is lost: 60 s is "1min", 90 s
// stays "90s", 1500 ms stays "1500ms".
std::string periodName(milliseconds period) {
    using namespace std::chrono;
    if (period < seconds{1} || period % seconds{1} != milliseconds{0})
        return std::to_string(period.count()) + "ms";
    if (period < minutes{1} || period % minutes{1} != milliseconds{0})
        return std::to_string(duration_cast<seconds>(period).count()) + "s";
    if (period < hours{1} || period % hours{1} != milliseconds{0})
        return std::to_string(duration_cast<minutes>(period).count()) + "min";
    return std::to_string(duration_cast<hours>(period).count()) + "h";
}

std::optional<milliseconds> parsePeriod(const std::string& text) {
    const std::string word = lowerCase(text);
    // Compares spellings, not durations: "1min" matches, "60s" does not. This works only while
    // periodName writes lower case.
    for (const milliseconds period : kPulsePeriods)
        if (word == periodName(period))
            return period;
    return std::nullopt;
}

std::string periodList() {
    std::string list;
    for (const milliseconds period : kPulsePeriods)
        list += (list.empty() ? "" : ", ") + periodName(period);
    return list;
}

std::string offsetName(microseconds offset) {
    const std::int64_t us = offset.count();
    if (us == 0)
        return "0";
    const std::string sign = us < 0 ? "-" : "+";
    const std::int64_t magnitude = std::llabs(us);
    if (magnitude < kUsPerMs)
        return sign + std::to_string(magnitude) + "us";
    // Adding 1000 keeps the leading zeros: 1050 us leaves 50, which becomes "1050", then "050",
    // and the loop trims it to "05" for "+1.05ms". For 2000 us all the digits go, and so does the
    // point.
    std::string fraction = std::to_string(kUsPerMs + magnitude % kUsPerMs).substr(1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return sign + std::to_string(magnitude / kUsPerMs) + (fraction.empty() ? "" : "." + fraction) + "ms";
}

std::optional<microseconds> parseOffset(const std::string& text) {
    std::string word = lowerCase(text);
    // Zero is the one value taken without a unit, matching what offsetName writes for it.
    if (word == "0" || word == "+0" || word == "-0")
        return microseconds{0};
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.erase(0, 1);
    }
    std::int64_t unitUs = 0;
    // A size above 2 demands something before the unit, so "ms" alone is refused.
    if (word.size() > 2 && word.compare(word.size() - 2, 2, "ms") == 0)
        unitUs = kUsPerMs;
    else if (word.size() > 2 && word.compare(word.size() - 2, 2, "us") == 0)
        unitUs = 1;
    if (unitUs == 0)
        return std::nullopt;
    word.resize(word.size() - 2);
    const std::size_t point = word.find('.');
    const std::string whole = word.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : word.substr(point + 1);
    // Microseconds are the resolution: "1.5ms" has room for three decimals, "250us" for none.
    const std::size_t maxDecimals = unitUs == kUsPerMs ? 3 : 0;
    // Digits are needed on both sides of a point, so ".5ms" and "1.ms" are refused, as is a second
    // sign. Six whole digits leave room for "500000us" and keep the multiplication far from
    // overflow.
    if (!allDigits(whole) || whole.size() > 6 || (point != std::string::npos && !allDigits(fraction)) ||
        fraction.size() > maxDecimals)
        return std::nullopt;
    std::int64_t us = std::stoll(whole) * unitUs;
    // Pads the fraction to three digits to read it as microseconds: "1.5ms" is 1000 + 500 = 1500.
    // Only "ms" gets here with a fraction, of at most three digits, so the padding length cannot
    // go negative.
    if (!fraction.empty())
        us += std::stoll(fraction + std::string(3 - fraction.size(), '0'));
    // Compares the magnitude, before the sign is put back, so one test covers both directions.
    if (us > std::chrono::duration_cast<microseconds>(kMaxPulseOffset).count())
        return std::nullopt;
    return microseconds{negative ? -us : us};
}

std::string offsetWords() {
    return "a signed duration to the microsecond, at most " + std::to_string(kMaxPulseOffset.count()) +
           " ms either way (-1.5ms, +250us, 0)";
}

std::optional<milliseconds> parseHoldAboveError(const std::string& text) {
    // Five digits at most: enough for 60000 and no overflow on the way.
    if (!allDigits(text) || text.size() > 5)
        return std::nullopt;
    // Leading zeros pass, so "00010" is 10 ms.
    const milliseconds bound{std::stoi(text)};
    if (bound < milliseconds{1} || bound > kMaxHoldAboveError)
        return std::nullopt;
    return bound;
}

std::string holdAboveErrorWords() {
    return "a whole number of ms from 1 to " + std::to_string(kMaxHoldAboveError.count());
}

const char* timeScaleName(TimeScale scale) {
    switch (scale) {
        case TimeScale::Utc:
            return "UTC";
        case TimeScale::Tai:
            return "TAI";
        case TimeScale::Gps:
            return "GPS";
    }
    return "UTC";
}

std::optional<TimeScale> parseTimeScale(const std::string& text) {
    const std::string word = lowerCase(text);
    if (word == "utc")
        return TimeScale::Utc;
    if (word == "tai")
        return TimeScale::Tai;
    if (word == "gps")
        return TimeScale::Gps;
    return std::nullopt;
}

// With a TAI offset of 37 s, TAI is 37 s ahead of UTC and GPS 37 - 19 = 18 s.
std::int64_t scaleAheadOfUtcSeconds(TimeScale scale, std::int64_t taiOffsetSeconds) {
    switch (scale) {
        case TimeScale::Utc:
            return 0;
        case TimeScale::Tai:
            return taiOffsetSeconds;
        case TimeScale::Gps:
            return taiOffsetSeconds - kGpsBehindTai.count();
    }
    return 0;
}

// Brings all three figures to nanoseconds, the unit PulseGrid calculates in: an offset of -1.5 ms
// becomes -1,500,000. The TAI offset is fixed into the grid here, so a later change of it needs a
// new grid.
PulseGrid PulseGrid::of(const PulseSchedule& schedule, std::int64_t taiOffsetSeconds) {
    PulseGrid grid;
    grid.periodNs = std::chrono::nanoseconds{schedule.period}.count();
    grid.offsetNs = std::chrono::nanoseconds{schedule.offset}.count();
    grid.scaleAheadNs = scaleAheadOfUtcSeconds(schedule.scale, taiOffsetSeconds) * kNsPerSecond;
    return grid;
}

}  // namespace ostrel::pulse
