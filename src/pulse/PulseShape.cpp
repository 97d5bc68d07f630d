// Limits, names and parsing of the pulse shape.
#include "pulse/PulseShape.h"

#include "pulse/WordCase.h"

namespace ostrel::pulse {

// Turns pulse shapes into words for the user and reads option text back into their parts, holding
// widths to fixed limits. The parsers return an empty optional for text they do not take. A width
// is checked in two places: parsePulseWidth knows only the general limit, so pulseShapeProblem has
// to test the finished shape together with the pre-trigger setting. With Pre-trig on, a width of
// 100 ms parses but is refused here, while 40 ms passes.
std::optional<std::string> pulseShapeProblem(const PulseShape& shape, bool preTrigger) {
    if (shape.width < std::chrono::milliseconds{0} || shape.width > kMaxPulseWidth)
        return "The pulse width must be between 0 and " + std::to_string(kMaxPulseWidth.count()) + " ms.";
    // Tested after the general range, so 950 ms gets the general message whether the pre-trigger
    // is on or off.
    if (preTrigger && shape.width > kMaxPulseWidthWithPreTrigger)
        return "With Pre-trig on, the pulse width can be at most " +
               std::to_string(kMaxPulseWidthWithPreTrigger.count()) +
               " ms, so that the pre-trigger's pulse ends before the second's begins.";
    return std::nullopt;
}

const char* pulseLinesName(os::ModemLines lines) {
    switch (lines) {
        case os::ModemLines::Dtr:
            return "DTR";
        case os::ModemLines::Rts:
            return "RTS";
        case os::ModemLines::DtrAndRts:
            return "DTR+RTS";
    }
    // Reached only by a value that is none of the three enumerators.
    return "DTR";
}

std::string leadingCallName(const PulseShape& shape) {
    // The leading call moves the line away from its rest level, so a line resting asserted is
    // named by its going low.
    return std::string(pulseLinesName(shape.lines)) + (shape.rest == PulseRest::Asserted ? "-low" : "-high") + " call";
}

std::string shapeText(const PulseShape& shape) {
    // All three fields must equal the defaults: 0 ms on RTS still gives "shape: instant on RTS,
    // rest asserted".
    if (shape == PulseShape{})
        return {};
    return "shape: " +
           (shape.width.count() == 0 ? std::string("instant") : std::to_string(shape.width.count()) + " ms") + " on " +
           pulseLinesName(shape.lines) + ", rest " + pulseRestName(shape.rest);
}

const char* pulseRestName(PulseRest rest) { return rest == PulseRest::Asserted ? "asserted" : "deasserted"; }

std::optional<os::ModemLines> parsePulseLines(const std::string& text) {
    const std::string word = lowerCase(text);
    if (word == "dtr")
        return os::ModemLines::Dtr;
    if (word == "rts")
        return os::ModemLines::Rts;
    if (word == "dtr+rts" || word == "both")
        return os::ModemLines::DtrAndRts;
    return std::nullopt;
}

std::optional<PulseRest> parsePulseRest(const std::string& text) {
    const std::string word = lowerCase(text);
    if (word == "asserted")
        return PulseRest::Asserted;
    if (word == "deasserted")
        return PulseRest::Deasserted;
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> parsePulseWidth(const std::string& text) {
    // Four digits at most: enough for 900 and no overflow on the way.
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return std::nullopt;
    // The checks above leave one to four digits, so stoi cannot throw here; leading zeros are
    // taken, "0040" being 40 ms.
    const std::chrono::milliseconds width{std::stoi(text)};
    if (width > kMaxPulseWidth)
        return std::nullopt;
    return width;
}

std::string pulseWidthWords() { return "a whole number of ms from 0 to " + std::to_string(kMaxPulseWidth.count()); }

std::string pulseWidthLimitsWords() {
    return "0 (an instant) to " + std::to_string(kMaxPulseWidth.count()) + " ms, at most " +
           std::to_string(kMaxPulseWidthWithPreTrigger.count()) + " with Pre-trig";
}

}  // namespace ostrel::pulse
