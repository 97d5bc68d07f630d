// The keys of section "Initial" with their defaults, and their reading and writing.
#include "settings/PulseSettings.h"

#include <array>

#include "settings/SettingsStore.h"

namespace ostrel::settings {
namespace {

constexpr std::array kSwitchKeys{
    //        name          field                        window  headless
    SwitchKey{"1PPS",       &PulseSettings::pps,         0,      0},
    SwitchKey{"Tick",       &PulseSettings::tick,        1,      0},
    SwitchKey{"Click",      &PulseSettings::beep,        0,      0},
    SwitchKey{"PreTick",    &PulseSettings::preTrigger,  0,      0},
    SwitchKey{"LogPulses",  &PulseSettings::logPulses,   0,      0},
    SwitchKey{"Compensate", &PulseSettings::compensate,  1,      1},
};

}  // namespace

std::span<const SwitchKey> switchKeys() { return kSwitchKeys; }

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

PulseSettings readPulseSettings(const SettingsStore& store, const PulseSettings& fallback) {
    PulseSettings values;
    values.port = store.readString(kPulseSection, kPortKey, fallback.port);
    for (const SwitchKey& key : kSwitchKeys)
        values.*key.field = store.readInt(kPulseSection, key.name, fallback.*key.field);
    return values;
}

void writePulseSettings(SettingsStore& store, const PulseSettings& values) {
    store.writeString(kPulseSection, kPortKey, values.port);
    for (const SwitchKey& key : kSwitchKeys)
        store.writeInt(kPulseSection, key.name, values.*key.field);
}

}  // namespace ostrel::settings
