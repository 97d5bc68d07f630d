// The headless run's options: the command line over the window's saved settings.
#include "headless/HeadlessOptions.h"

#include "settings/PulseSettings.h"
#include "settings/SettingsStore.h"

namespace ostrel::headless {
namespace {

// Each switch beside the field of the settings it falls back to. Compensate has
// no option of its own: the command line leaves it to the settings.
struct SwitchRow {
    std::optional<bool> HeadlessRequest::*given;
    bool HeadlessSetup::*value;
    std::int32_t settings::PulseSettings::*saved;
};

constexpr SwitchRow kSwitches[] = {
    {&HeadlessRequest::pps, &HeadlessSetup::pps, &settings::PulseSettings::pps},
    {&HeadlessRequest::preTrigger, &HeadlessSetup::preTrigger, &settings::PulseSettings::preTrigger},
    {&HeadlessRequest::tick, &HeadlessSetup::tick, &settings::PulseSettings::tick},
    {&HeadlessRequest::beep, &HeadlessSetup::beep, &settings::PulseSettings::beep},
    {&HeadlessRequest::log, &HeadlessSetup::log, &settings::PulseSettings::logPulses},
    {nullptr, &HeadlessSetup::compensate, &settings::PulseSettings::compensate},
};

}  // namespace

timing::EngineOptions HeadlessSetup::engineOptions() const {
    timing::EngineOptions options;
    options.pps = pps;
    options.preTrigger = preTrigger;
    options.tick = tick;
    options.beep = beep;
    options.compensate = compensate;
    options.shape = shape;
    return options;
}

HeadlessSetup resolveHeadlessSetup(const HeadlessRequest& request, const settings::SettingsStore* settings) {
    const settings::SettingsStore* saved = request.useSettings ? settings : nullptr;
    const settings::PulseSettings fallback = settings::headlessDefaults();
    HeadlessSetup setup;
    const settings::PulseSettings stored =
        saved ? settings::readPulseSettings(*saved, fallback, &setup.unreadableShape) : fallback;
    setup.port = request.port ? *request.port : stored.port;
    for (const SwitchRow& row : kSwitches) {
        if (row.given && request.*row.given)
            setup.*row.value = *(request.*row.given);
        else
            setup.*row.value = stored.*row.saved != 0;
    }
    if (setup.port.empty()) {
        setup.pps = false;
        setup.preTrigger = false;
    }
    setup.shape.width = request.width.value_or(stored.shape.width);
    setup.shape.lines = request.lines.value_or(stored.shape.lines);
    setup.shape.rest = request.rest.value_or(stored.shape.rest);
    return setup;
}

std::string dtrOptionWithoutPort(const HeadlessRequest& request, const HeadlessSetup& setup) {
    if (!setup.port.empty())
        return {};
    if (request.pps.value_or(false))
        return "--pps";
    if (request.preTrigger.value_or(false))
        return "--pretrig";
    return {};
}

}  // namespace ostrel::headless
