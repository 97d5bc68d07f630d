// Turns the state light by what the loopback saw.
#include "status/EchoLight.h"

namespace ostrel::status {

// Leaves a red or off light alone, then tests for red before amber, so a run of misses outranks a
// reader problem; earlier reasons stay, behind the new one.
void judgeEcho(PulseLight& light, const EchoSight& sight, std::int64_t nowSeconds, const std::string& words) {
    if (light.colour == LightColour::Red || light.colour == LightColour::Off)
        return;
    if (sight.noEchoInARow >= kNoEchoesForRed) {
        light.colour = LightColour::Red;
        light.word = "Not on the wire";
        light.reasons.insert(light.reasons.begin(), words + ": is the loopback's cable pulled or cut?");
        return;
    }
    // A miss at second 100 counts through 159 and lapses at 160; a `nowSeconds` earlier than the
    // miss also counts as recent.
    const bool recent = sight.lastNoEchoSeconds != 0 && nowSeconds - sight.lastNoEchoSeconds < kNoEchoAmberSeconds;
    if (!sight.problem && !recent)
        return;
    light.colour = LightColour::Amber;
    light.word = "Warning";
    light.reasons.insert(light.reasons.begin(), sight.problem ? words : "a pulse was not seen on the wire: " + words);
}

}  // namespace ostrel::status
