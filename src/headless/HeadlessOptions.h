// What a run without the window does: the command line's options, with the
// window's saved settings standing in for those it leaves out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pulse/StartTime.h"
#include "settings/PulseSettings.h"

namespace ostrel::settings {
class SettingsStore;
}

namespace ostrel::headless {

// The options of `--headless` as given; an option not given is empty.
struct HeadlessRequest {
    using Switch = std::int32_t settings::PulseSettings::*;

    bool useSettings = true;          // false with --no-settings
    std::optional<std::string> port;  // --port NAME
    // Each switch given (settings::switchKeys(): --pps / --no-pps and the rest),
    // by its field, the last one given counting: on or off.
    std::vector<std::pair<Switch, bool>> switches;
    // Each value setting given (settings::valueKeys(): --width MS and the rest),
    // by its row, as the text given, which the row's parser reads; in the order
    // given, so that the last one counts.
    std::vector<std::pair<const settings::ValueKey*, std::string>> values;
    // --start-at TIME and --count N: this run's own, never saved.
    std::optional<pulse::StartTime> startAt;
    std::uint64_t count = 0;

    // Whether `field`'s switch was given on or off; empty when not given.
    std::optional<bool> given(Switch field) const;
};

// What the run is asked to do: the settings it goes through the run's door
// with, as the window's would be.
struct HeadlessSetup {
    settings::PulseSettings chosen = settings::headlessDefaults();
    // Saved values that could not be used, as "PulseWidth=abc" or "Tick=maybe"; each reads as its
    // default, a switch as off.
    std::vector<std::string> unreadableShape{};
    // --start-at and --count, as given: the first pulse's earliest place, and the pulses until the run ends.
    std::optional<pulse::StartTime> startAt{};
    std::uint64_t count = 0;

    bool operator==(const HeadlessSetup&) const = default;
};

// Each option from the command line; failing that from `settings` (section
// "Initial", settings/PulseSettings: the switches, Port and the pulse shape),
// unless it is null or the request says --no-settings; failing that, the
// headless defaults there: off, no port, compensation on and the instant DTR
// pulse. Without a port the two DTR options are off, as in the window.
// Reads the settings and never writes them.
HeadlessSetup resolveHeadlessSetup(const HeadlessRequest& request, const settings::SettingsStore* settings);

// The line's option that the command line asks for although no port is named:
// "--pps" or "--pretrig"; empty when there is none.
std::string dtrOptionWithoutPort(const HeadlessRequest& request, const HeadlessSetup& setup);

// Why the command line asks for what the setup it resolved to cannot do, as one
// sentence: a line's option without a port, or --hold-above while the hold is
// off (given off, or neither given nor saved on), which would otherwise go
// unused without a word. None when it asks for nothing of the kind.
std::optional<std::string> requestProblem(const HeadlessRequest& request, const HeadlessSetup& setup);

}  // namespace ostrel::headless
