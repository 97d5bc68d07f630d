// The settings of a pulse run, section "Initial" of the settings file: each key
// once, with its type and default, read and written here and nowhere else.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace ostrel::settings {

class SettingsStore;

// The section's values. A switch is a 32-bit value, 0 for off and any other
// value for on, kept as read so that saving writes back what was there.
struct PulseSettings {
    std::string port;
    std::int32_t pps = 0;         // "1PPS"
    std::int32_t tick = 0;        // "Tick"
    std::int32_t beep = 0;        // "Click"
    std::int32_t preTrigger = 0;  // "PreTick"
    std::int32_t logPulses = 0;   // "LogPulses": append every pulse to the day's CSV log
    std::int32_t compensate = 0;  // "Compensate": enter the DTR call early by the port's own delay

    bool operator==(const PulseSettings&) const = default;
};

inline constexpr const char* kPulseSection = "Initial";
inline constexpr const char* kPortKey = "Port";

// One switch of the section. `windowDefault`: what the window starts with when
// the key is missing. `headlessDefault`: what the headless run takes then; the
// headless rule is that a missing key counts as off, save for a switch that has
// no command-line option of its own (Compensate), which keeps the window's
// default. The headless run only ever reads the file.
struct SwitchKey {
    const char* name;
    std::int32_t PulseSettings::*field;
    std::int32_t windowDefault;
    std::int32_t headlessDefault;
};

// In the order they are read and written, after "Port". The names differ from
// the captions in two places: Beep is "Click", Pre-trig is "PreTick".
std::span<const SwitchKey> switchKeys();

// The port the window starts with ("COM4"), and the headless run's: none.
inline constexpr const char* kWindowDefaultPort = "COM4";
inline constexpr const char* kHeadlessDefaultPort = "";

PulseSettings windowDefaults();
PulseSettings headlessDefaults();

// Each key from `store`, or from `fallback` where it is missing or unreadable.
PulseSettings readPulseSettings(const SettingsStore& store, const PulseSettings& fallback);

// Writes every key into `store`; the caller commits.
void writePulseSettings(SettingsStore& store, const PulseSettings& values);

}  // namespace ostrel::settings
