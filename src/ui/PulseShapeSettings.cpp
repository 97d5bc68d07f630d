// Reads and writes the pulse shape's three keys.
#include "ui/PulseShapeSettings.h"

#include "platform/SettingsStore.h"

namespace ostrel::ui {
namespace {

const std::string kSection = "Initial";
const std::string kWidthKey = "PulseWidth";
const std::string kLineKey = "PulseLine";
const std::string kRestKey = "PulseRest";
// Stands for a key that is not stored: no value can hold a line break.
const std::string kAbsent = "\n";

}  // namespace

// Each key is judged by itself over a default shape, so one bad value costs only its own field and
// is listed while the others still apply.
PulseShapeReading readPulseShape(const platform::SettingsStore& store, bool preTrigger) {
    PulseShapeReading reading;
    timing::PulseShape& shape = reading.shape;
    const auto unreadable = [&reading](const std::string& key, const std::string& value) {
        reading.unreadable.push_back(key + "=" + value);
    };
    if (const std::string text = store.readString(kSection, kWidthKey, kAbsent); text != kAbsent) {
        const std::optional<std::chrono::milliseconds> width = timing::parsePulseWidth(text);
        // The width is tested in a shape otherwise default, so the line and rest stored beside it
        // play no part. With Pre-trig on, a stored 100 parses but is over that mode's limit, and
        // is listed as unusable.
        if (width && !timing::pulseShapeProblem({.width = *width}, preTrigger))
            shape.width = *width;
        else
            unreadable(kWidthKey, text);
    }
    if (const std::string text = store.readString(kSection, kLineKey, kAbsent); text != kAbsent) {
        if (const auto lines = timing::parsePulseLines(text))
            shape.lines = *lines;
        else
            unreadable(kLineKey, text);
    }
    if (const std::string text = store.readString(kSection, kRestKey, kAbsent); text != kAbsent) {
        if (const auto rest = timing::parsePulseRest(text))
            shape.rest = *rest;
        else
            unreadable(kRestKey, text);
    }
    return reading;
}

void writePulseShape(platform::SettingsStore& store, const timing::PulseShape& shape) {
    // One stored key is enough to make all three be written. Without this, going back to the
    // default after a stored width of 200 would write nothing, and the 200 would return at the
    // next read.
    const bool stored = store.readString(kSection, kWidthKey, kAbsent) != kAbsent ||
                        store.readString(kSection, kLineKey, kAbsent) != kAbsent ||
                        store.readString(kSection, kRestKey, kAbsent) != kAbsent;
    if (shape == timing::PulseShape{} && !stored)
        return;
    store.writeInt(kSection, kWidthKey, static_cast<std::int32_t>(shape.width.count()));
    store.writeString(kSection, kLineKey, timing::pulseLinesName(shape.lines));
    store.writeString(kSection, kRestKey, timing::pulseRestName(shape.rest));
}

// Joins the entries with commas, as in "PulseWidth=abc, PulseRest=up", and gives an empty text
// when each stored value was usable.
std::string unreadableShapeText(const PulseShapeReading& reading) {
    if (reading.unreadable.empty())
        return {};
    std::string values;
    for (const std::string& value : reading.unreadable)
        values += (values.empty() ? "" : ", ") + value;
    // The limits and names are spelled out in this text, so it must be changed together with the
    // checks and parsers it describes.
    return "The pulse shape setting " + values +
           " cannot be used (widths 0 to 900 ms, at most 40 ms with Pre-trig; lines DTR, RTS or DTR+RTS; "
           "rest asserted or deasserted).\nThe instant DTR pulse's value is used in its place.";
}

}  // namespace ostrel::ui
