// The keys of section "Initial" with their defaults, and their reading and writing.
#include "settings/PulseSettings.h"

#include <array>

#include "settings/SettingsStore.h"

namespace ostrel::settings {
namespace {

// clang-format off
constexpr std::array kSwitchKeys{
    //        name          field                        window headless option
    SwitchKey{"1PPS",       &PulseSettings::pps,         0,     0,       "pps",
              "a pulse at each turn of the second (1 PPS).", "no 1 PPS pulse."},
    SwitchKey{"Tick",       &PulseSettings::tick,        1,     0,       "tick",
              "a click through the sound card at the turn.", "no tick."},
    SwitchKey{"Click",      &PulseSettings::beep,        0,     0,       "beep",
              "a 2000 Hz beep of 3 ms at the turn.", "no beep."},
    SwitchKey{"PreTick",    &PulseSettings::preTrigger,  0,     0,       "pretrig",
              "a pulse 50 ms before the turn (Pre-trig).", "no pre-trigger pulse."},
    SwitchKey{"LogPulses",  &PulseSettings::logPulses,   0,     0,       "log",
              "logs each pulse to the day's CSV file.", "no pulse log."},
    SwitchKey{"Compensate", &PulseSettings::compensate,  1,     1,       nullptr, nullptr, nullptr},
    SwitchKey{"HoldUnsynchronized", &PulseSettings::holdUnsynchronized, 0, 0, "hold-unsynchronized",
              "no pulse while the kernel does not trust its clock (not synchronized, or its error bound above "
              "--hold-above).", "pulses whether the kernel trusts its clock or not.", true},
};
// clang-format on

// Its own range only: a width too long for Pre-trig is refused at Start, and kept.
bool readWidth(const std::string& text, PulseSettings& values) {
    // On text that does not parse, `values` is left untouched and only the false return tells the
    // caller. For the width that means the shape which readPulseSettings copied in from its
    // fallback stays in force. The readers below keep the same rule.
    const std::optional<std::chrono::milliseconds> width = timing::parsePulseWidth(text);
    if (width)
        values.shape.width = *width;
    return width.has_value();
}

bool readLines(const std::string& text, PulseSettings& values) {
    const std::optional<os::ModemLines> lines = timing::parsePulseLines(text);
    if (lines)
        values.shape.lines = *lines;
    return lines.has_value();
}

bool readRest(const std::string& text, PulseSettings& values) {
    const std::optional<timing::PulseRest> rest = timing::parsePulseRest(text);
    if (rest)
        values.shape.rest = *rest;
    return rest.has_value();
}

bool readPeriod(const std::string& text, PulseSettings& values) {
    const std::optional<std::chrono::milliseconds> period = timing::parsePeriod(text);
    if (period)
        values.schedule.period = *period;
    return period.has_value();
}

bool readOffset(const std::string& text, PulseSettings& values) {
    const std::optional<std::chrono::microseconds> offset = timing::parseOffset(text);
    if (offset)
        values.schedule.offset = *offset;
    return offset.has_value();
}

bool readScale(const std::string& text, PulseSettings& values) {
    const std::optional<timing::TimeScale> scale = timing::parseTimeScale(text);
    if (scale)
        values.schedule.scale = *scale;
    return scale.has_value();
}

// Takes in the bound alone. Whether pulses are held at all is the switch "HoldUnsynchronized",
// which is read with the other switches.
bool readHoldAbove(const std::string& text, PulseSettings& values) {
    const std::optional<std::chrono::milliseconds> bound = timing::parseHoldAboveError(text);
    if (bound)
        values.schedule.holdAboveError = *bound;
    return bound.has_value();
}

// `write` has to give text that `read` takes back, and the same text for equal values:
// writePulseSettings compares these texts to tell whether a value is still the default. The
// lambdas capture nothing, which is what lets them convert to the plain function pointers of
// ShapeKey.
constexpr std::array kShapeKeys{
    ShapeKey{"PulseWidth", readWidth,
             [](const PulseSettings& values) { return std::to_string(values.shape.width.count()); },
             [] { return timing::pulseWidthWords(); }},
    ShapeKey{"PulseLine", readLines,
             [](const PulseSettings& values) { return std::string(timing::pulseLinesName(values.shape.lines)); },
             [] { return std::string("DTR, RTS or DTR+RTS"); }},
    ShapeKey{"PulseRest", readRest,
             [](const PulseSettings& values) { return std::string(timing::pulseRestName(values.shape.rest)); },
             [] { return std::string("asserted or deasserted"); }},
    ShapeKey{"Period", readPeriod,
             [](const PulseSettings& values) { return timing::periodName(values.schedule.period); },
             [] { return "one of " + timing::periodList(); }},
    ShapeKey{"Offset", readOffset,
             [](const PulseSettings& values) { return timing::offsetName(values.schedule.offset); },
             [] { return timing::offsetWords(); }},
    ShapeKey{"TimeScale", readScale,
             [](const PulseSettings& values) { return std::string(timing::timeScaleName(values.schedule.scale)); },
             [] { return std::string("UTC, TAI or GPS"); }},
    ShapeKey{"HoldAboveErrorMs", readHoldAbove,
             [](const PulseSettings& values) { return std::to_string(values.schedule.holdAboveError.count()); },
             [] { return timing::holdAboveErrorWords(); }},
};

// Stands for a key that is not stored: no stored value can hold a line break.
const std::string kAbsent = "\n";

// The name is compared by content, since one side is a std::string. A name outside the table gives
// null, which the caller has to check.
const ShapeKey* shapeKeyNamed(const std::string& name) {
    for (const ShapeKey& key : kShapeKeys)
        if (name == key.name)
            return &key;
    return nullptr;
}

// A key stored with empty text counts as stored, because only kAbsent means missing. The store
// looks at uncommitted values first, so a key written earlier but not yet committed counts too.
bool anyShapeKeyStored(const SettingsStore& store) {
    for (const ShapeKey& key : kShapeKeys)
        if (store.readString(kPulseSection, key.name, kAbsent) != kAbsent)
            return true;
    return false;
}

}  // namespace

// The span points into a table with static storage, so callers may keep it for as long as the
// program runs.
std::span<const SwitchKey> switchKeys() { return kSwitchKeys; }

std::span<const ShapeKey> shapeKeys() { return kShapeKeys; }

// Only the port and the switches are set from the tables; shape and schedule keep the defaults of
// their own types. headlessDefaults does the same, so both runs start from the same pulse.
PulseSettings windowDefaults() {
    PulseSettings values;
    values.port = kWindowDefaultPort;
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = key.windowDefault;
    return values;
}

PulseSettings headlessDefaults() {
    PulseSettings values;
    values.port = kHeadlessDefaultPort;
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = key.headlessDefault;
    return values;
}

PulseSettings readPulseSettings(const SettingsStore& store, const PulseSettings& fallback,
                                std::vector<std::string>* unreadableShape) {
    PulseSettings values;
    values.port = store.readString(kPulseSection, kPortKey, fallback.port);
    // readInt gives the fallback for a missing key and for a value that is no unsigned 32-bit
    // number alike, so a bad switch is not reported in `unreadableShape`.
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = store.readInt(kPulseSection, key.name, fallback.*key.field);
    // After the switches: the width's limit depends on PreTick.
    values.shape = fallback.shape;
    for (const ShapeKey& key : kShapeKeys) {
        const std::string text = store.readString(kPulseSection, key.name, kAbsent);
        // The order of the tests matters: `read` must not see kAbsent, and it must run even when
        // the caller passed no list, since it is what stores the value. The list is tested last
        // for that reason.
        if (text != kAbsent && !key.read(text, values) && unreadableShape)
            unreadableShape->push_back(std::string(key.name) + "=" + text);
    }
    return values;
}

void writePulseSettings(SettingsStore& store, const PulseSettings& values) {
    store.writeString(kPulseSection, kPortKey, values.port);
    for (const SwitchKey& key : kSwitchKeys) {
        const bool stored = store.readString(kPulseSection, key.name, kAbsent) != kAbsent;
        // Example with HoldUnsynchronized, whose window default is 0: never stored and still 0, it
        // is left out; set to 1, it is written; set back to 0, it is written again because it is
        // stored by now. Without the `stored` test the old 1 would stay in the file.
        if (!key.writtenOnceChosen || stored || values.*key.field != key.windowDefault)
            store.writeInt(kPulseSection, key.name, values.*key.field);
    }
    // All three conditions are needed. With PulseWidth=100 stored and the shape set back to its
    // default, returning here would leave the 100 in the file. Once a single value differs from
    // its default, the loop below goes through the whole table, defaults included.
    if (values.shape == timing::PulseShape{} && values.schedule == timing::PulseSchedule{} && !anyShapeKeyStored(store))
        return;
    for (const ShapeKey& key : kShapeKeys) {
        const std::string text = key.write(values);
        const std::string stored = store.readString(kPulseSection, key.name, kAbsent);
        // A scratch target: only the result of `read` matters here, and `values` must not be
        // changed by the old stored text.
        PulseSettings probe;
        const bool unreadable = stored != kAbsent && !key.read(stored, probe);
        // With PulseWidth=abc stored, the width was read as 0. Saving while it is still 0 gives
        // "0", the default's text, so abc stays; choosing 100 gives "100" and replaces it. A
        // readable value is replaced in either case, so a stored 100 can go back to 0.
        if (!(unreadable && text == key.write(PulseSettings{})))
            store.writeString(kPulseSection, key.name, text);
    }
}

std::string unreadableShapeText(const std::vector<std::string>& unreadable) {
    std::string text;
    for (const std::string& value : unreadable) {
        // Cuts at the first '=', so a value that holds one itself does no harm: "PulseWidth=a=b"
        // gives PulseWidth. An entry without '=' is taken whole as the name.
        const std::string name = value.substr(0, value.find('='));
        const ShapeKey* key = shapeKeyNamed(name);
        if (key == nullptr)
            continue;
        // The line break goes before each message but the first, so the text does not end in one.
        // The value named as used in its place is the default of PulseSettings, which is also the
        // shape and schedule of windowDefaults and headlessDefaults.
        text += (text.empty() ? "" : "\n") + std::string("The saved setting ") + value + " cannot be used (" +
                key->accepted() + "): " + key->write(PulseSettings{}) +
                " is used in its place until another is chosen; the file keeps it as it is.";
    }
    return text;
}

}  // namespace ostrel::settings
