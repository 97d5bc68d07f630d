// The headless run's options: the command line over the window's saved settings.
#include "headless/HeadlessOptions.h"

#include "settings/SettingsStore.h"

namespace ostrel::headless {
namespace {

const std::string kSection = "Initial";
const std::string kPortKey = "Port";

// Each switch beside the key the window saves it under. Compensate has no
// option of its own: the command line leaves it to the settings.
struct SwitchRow {
    const char* key;
    std::optional<bool> HeadlessRequest::*given;
    bool HeadlessSetup::*value;
};

constexpr SwitchRow kSwitches[] = {
    {"1PPS", &HeadlessRequest::pps, &HeadlessSetup::pps},
    {"PreTick", &HeadlessRequest::preTrigger, &HeadlessSetup::preTrigger},
    {"Tick", &HeadlessRequest::tick, &HeadlessSetup::tick},
    {"Click", &HeadlessRequest::beep, &HeadlessSetup::beep},
    {"LogPulses", &HeadlessRequest::log, &HeadlessSetup::log},
    {"Compensate", nullptr, &HeadlessSetup::compensate},
};

}  // namespace

timing::EngineOptions HeadlessSetup::engineOptions() const {
    timing::EngineOptions options;
    options.pps = pps;
    options.preTrigger = preTrigger;
    options.tick = tick;
    options.beep = beep;
    options.compensate = compensate;
    return options;
}

HeadlessSetup resolveHeadlessSetup(const HeadlessRequest& request, const settings::SettingsStore* settings) {
    const settings::SettingsStore* saved = request.useSettings ? settings : nullptr;
    HeadlessSetup setup;
    if (request.port)
        setup.port = *request.port;
    else if (saved)
        setup.port = saved->readString(kSection, kPortKey, setup.port);
    for (const SwitchRow& row : kSwitches) {
        bool& value = setup.*row.value;
        if (row.given && request.*row.given)
            value = *(request.*row.given);
        else if (saved)
            value = saved->readInt(kSection, row.key, value ? 1 : 0) != 0;
    }
    if (setup.port.empty()) {
        setup.pps = false;
        setup.preTrigger = false;
    }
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
