// What a run without the window does: the command line's options, with the
// window's saved settings standing in for those it leaves out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "timing/EngineOptions.h"

namespace ostrel::settings {
class SettingsStore;
}

namespace ostrel::headless {

// The options of `--headless` as given; an option not given is empty.
struct HeadlessRequest {
    bool useSettings = true;          // false with --no-settings
    std::optional<std::string> port;  // --port NAME
    // --pps / --no-pps, --pretrig / --no-pretrig, --tick / --no-tick,
    // --beep / --no-beep, --log / --no-log.
    std::optional<bool> pps;
    std::optional<bool> preTrigger;
    std::optional<bool> tick;
    std::optional<bool> beep;
    std::optional<bool> log;
    // --width MS, --line dtr|rts|both, --rest asserted|deasserted.
    std::optional<std::chrono::milliseconds> width;
    std::optional<os::ModemLines> lines;
    std::optional<timing::PulseRest> rest;
};

// What the run does.
struct HeadlessSetup {
    std::string port;  // the port's name as the window takes it; "" for none: tick and beep only
    bool pps = false;
    bool preTrigger = false;
    bool tick = false;
    bool beep = false;
    bool log = false;  // the pulse log, one CSV file per UTC day
    bool compensate =
        true;  // from the settings only (see settings::headlessDefaults): aim the DTR call's completion at the second
    timing::PulseShape shape{};
    // Saved shape values that could not be used, as "PulseWidth=abc"; each reads as its default.
    std::vector<std::string> unreadableShape{};

    timing::EngineOptions engineOptions() const;
    bool operator==(const HeadlessSetup&) const = default;
};

// Each option from the command line; failing that from `settings` (section
// "Initial", settings/PulseSettings: the switches, Port and the pulse shape),
// unless it is null or the request says --no-settings; failing that, the
// headless defaults there: off, no port, compensation on and the instant DTR
// pulse. Without a port the two DTR options are off, as in the window.
// Reads the settings and never writes them.
HeadlessSetup resolveHeadlessSetup(const HeadlessRequest& request, const settings::SettingsStore* settings);

// The DTR option that the command line asks for although no port is named:
// "--pps" or "--pretrig"; empty when there is none.
std::string dtrOptionWithoutPort(const HeadlessRequest& request, const HeadlessSetup& setup);

}  // namespace ostrel::headless
