// The keys of section "Initial" with their defaults, and their reading and writing.
#include "settings/PulseSettings.h"

#include <array>

#include "settings/SettingsStore.h"

namespace ostrel::settings {
namespace {

constexpr std::array kSwitchKeys{
    //        name          field                        window  headless
    SwitchKey{"1PPS", &PulseSettings::pps, 0, 0},
    SwitchKey{"Tick", &PulseSettings::tick, 1, 0},
    SwitchKey{"Click", &PulseSettings::beep, 0, 0},
    SwitchKey{"PreTick", &PulseSettings::preTrigger, 0, 0},
    SwitchKey{"LogPulses", &PulseSettings::logPulses, 0, 0},
    SwitchKey{"Compensate", &PulseSettings::compensate, 1, 1},
};

bool readWidth(const std::string& text, PulseSettings& values) {
    const std::optional<std::chrono::milliseconds> width = timing::parsePulseWidth(text);
    if (!width || timing::pulseShapeProblem({.width = *width}, values.preTrigger != 0))
        return false;
    values.shape.width = *width;
    return true;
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

constexpr std::array kShapeKeys{
    ShapeKey{"PulseWidth", readWidth,
             [](const timing::PulseShape& shape) { return std::to_string(shape.width.count()); }},
    ShapeKey{"PulseLine", readLines,
             [](const timing::PulseShape& shape) { return std::string(timing::pulseLinesName(shape.lines)); }},
    ShapeKey{"PulseRest", readRest,
             [](const timing::PulseShape& shape) { return std::string(timing::pulseRestName(shape.rest)); }},
};

// Stands for a key that is not stored: no stored value can hold a line break.
const std::string kAbsent = "\n";

bool anyShapeKeyStored(const SettingsStore& store) {
    for (const ShapeKey& key : kShapeKeys)
        if (store.readString(kPulseSection, key.name, kAbsent) != kAbsent)
            return true;
    return false;
}

}  // namespace

std::span<const SwitchKey> switchKeys() { return kSwitchKeys; }

std::span<const ShapeKey> shapeKeys() { return kShapeKeys; }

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
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = store.readInt(kPulseSection, key.name, fallback.*key.field);
    // After the switches: the width's limit depends on PreTick.
    values.shape = fallback.shape;
    for (const ShapeKey& key : kShapeKeys) {
        const std::string text = store.readString(kPulseSection, key.name, kAbsent);
        if (text != kAbsent && !key.read(text, values) && unreadableShape)
            unreadableShape->push_back(std::string(key.name) + "=" + text);
    }
    return values;
}

void writePulseSettings(SettingsStore& store, const PulseSettings& values) {
    store.writeString(kPulseSection, kPortKey, values.port);
    for (const SwitchKey& key : kSwitchKeys)
        store.writeInt(kPulseSection, key.name, values.*key.field);
    if (values.shape == timing::PulseShape{} && !anyShapeKeyStored(store))
        return;
    for (const ShapeKey& key : kShapeKeys)
        store.writeString(kPulseSection, key.name, key.write(values.shape));
}

}  // namespace ostrel::settings
