// The shape of a pulse on the wire: how long it lasts, which line carries it
// and which way it goes from the line's rest level.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "os/SerialLine.h"

namespace ostrel::pulse {

// The level the line holds between pulses; the pulse goes to the other one.
enum class PulseRest : std::uint8_t { Asserted, Deasserted };

struct PulseShape {
    // 0: the instant pulse, two calls back to back.
    std::chrono::milliseconds width{0};
    os::ModemLines lines = os::ModemLines::Dtr;
    PulseRest rest = PulseRest::Asserted;

    bool operator==(const PulseShape&) const = default;
};

// The longest pulse, so that it ends well before the next second's begins...
inline constexpr std::chrono::milliseconds kMaxPulseWidth{900};
// ...and with the pre-trigger on, so that the pre-trigger's pulse (50 ms before
// the edge) ends before the edge's (entered up to 5 ms early) begins.
inline constexpr std::chrono::milliseconds kMaxPulseWidthWithPreTrigger{40};

// The call that leaves the rest level, in the texts: "DTR-low call" for the
// default shape, "RTS-high call" for RTS resting deasserted.
std::string leadingCallName(const PulseShape& shape);

// The shape in the status texts, "" for the default (the instant DTR pulse,
// DTR resting asserted): "shape: 100 ms on RTS, rest deasserted".
std::string shapeText(const PulseShape& shape);

// Why `shape` cannot be used with the pre-trigger on or off, as one sentence
// for the user; nothing when it can.
std::optional<std::string> pulseShapeProblem(const PulseShape& shape, bool preTrigger);

// The words of the settings file and the command line: "DTR", "RTS", "DTR+RTS";
// "asserted", "deasserted". Parsing takes the same words in any case, and
// "both" for DTR+RTS.
const char* pulseLinesName(os::ModemLines lines);
const char* pulseRestName(PulseRest rest);
std::optional<os::ModemLines> parsePulseLines(const std::string& text);
std::optional<PulseRest> parsePulseRest(const std::string& text);
// Whole milliseconds, digits only, 0 to kMaxPulseWidth.
std::optional<std::chrono::milliseconds> parsePulseWidth(const std::string& text);
// "a whole number of ms from 0 to 900": what parsePulseWidth takes, for the user.
std::string pulseWidthWords();
// "0 (an instant) to 900 ms, at most 40 with Pre-trig": the widths a run can use.
std::string pulseWidthLimitsWords();

}  // namespace ostrel::pulse
