// The headless run's options: the command line over the window's saved settings.
#include "headless/HeadlessOptions.h"

#include <algorithm>

#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"

namespace ostrel::headless {

// Scans to the end rather than stopping at the first match, so --pps followed by --no-pps gives
// false.
std::optional<bool> HeadlessRequest::given(Switch field) const {
    std::optional<bool> on;
    for (const auto& [switchField, value] : switches)
        if (switchField == field)
            on = value;
    return on;
}

// Applies the layers from weakest to strongest: defaults, saved settings, then the command line,
// each overwriting the one before.
HeadlessSetup resolveHeadlessSetup(const HeadlessRequest& request, const settings::SettingsStore* settings) {
    const settings::SettingsStore* saved = request.useSettings ? settings : nullptr;
    const settings::PulseSettings fallback = settings::headlessDefaults();
    HeadlessSetup setup;
    settings::PulseSettings& chosen = setup.chosen;
    chosen = saved ? settings::readPulseSettings(*saved, fallback, &setup.unreadableShape) : fallback;
    if (request.port)
        chosen.port = *request.port;
    // Must come before the port check below, which then also clears a --pps given without a port.
    for (const auto& [field, on] : request.switches)
        chosen.*field = on ? 1 : 0;
    // As read, a switch keeps its stored value; the run takes it as on or off.
    chosen = settings::switchesOnOrOff(chosen);
    // An empty name given with --port counts as no port too, even over a saved one.
    if (chosen.port.empty()) {
        chosen.pps = 0;
        chosen.preTrigger = 0;
    }
    // Each one read when the command line was: it reads the same here.
    for (const auto& [key, text] : request.values)
        key->read(text, chosen);
    setup.startAt = request.startAt;
    setup.count = request.count;
    return setup;
}

// Asks the request, because the setup already has both switches cleared when there is no port.
// Switches that are merely saved on are therefore dropped without a complaint.
std::string dtrOptionWithoutPort(const HeadlessRequest& request, const HeadlessSetup& setup) {
    if (!setup.chosen.port.empty())
        return {};
    for (const settings::SwitchKey& key : settings::switchKeys()) {
        const bool drivesLine =
            key.field == &settings::PulseSettings::pps || key.field == &settings::PulseSettings::preTrigger;
        if (drivesLine && request.given(key.field).value_or(false))
            return std::string("--") + key.option;
    }
    return {};
}

std::optional<std::string> requestProblem(const HeadlessRequest& request, const HeadlessSetup& setup) {
    if (const std::string option = dtrOptionWithoutPort(request, setup); !option.empty())
        return option + " needs a port: name one with --port.";
    // Looks only for the option's row in the request, so a saved threshold with the hold off is no
    // problem.
    const bool holdAbove = std::any_of(request.values.begin(), request.values.end(), [](const auto& value) {
        return value.first == settings::valueKeyNamed("HoldAboveErrorMs");
    });
    // The setup's value already combines saved and given switches, so a hold saved on is enough
    // for --hold-above.
    if (!holdAbove || setup.chosen.holdUnsynchronized != 0)
        return std::nullopt;
    // The hold is off at this point, so a switch that was given must have ended as off, and its
    // mere presence tells a contradiction from an omission.
    if (request.given(&settings::PulseSettings::holdUnsynchronized).has_value())
        return "--hold-above and --no-hold-unsynchronized contradict each other.";
    return "--hold-above needs the hold on: add --hold-unsynchronized.";
}

}  // namespace ostrel::headless
