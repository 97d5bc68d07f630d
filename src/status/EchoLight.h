// What the loopback saw, over the state light: a pulse not seen on the wire is a
// warning, several in a row a cut cable.
#pragma once

#include <cstdint>
#include <string>

#include "status/PulseLight.h"

namespace ostrel::status {

// After this many pulses in a row not seen on the wire, the light is red.
inline constexpr std::uint64_t kNoEchoesForRed = 3;
// A pulse not seen keeps the light amber this long.
inline constexpr std::int64_t kNoEchoAmberSeconds = 60;

// The loopback's account as the light needs it.
struct EchoSight {
    bool problem = false;                // no reader reads the loopback: `words` says why
    std::uint64_t noEchoInARow = 0;      // since the last pulse that came back
    std::int64_t lastNoEchoSeconds = 0;  // the UTC second of the last no-echo, 0: none
};

// `light` as judged without the loopback, turned amber or red by `sight` as of
// `nowSeconds`, with `words` (the run's account of its echo) as the first reason.
// A red light stays as it is: it already says the pulses are not going out.
void judgeEcho(PulseLight& light, const EchoSight& sight, std::int64_t nowSeconds, const std::string& words);

}  // namespace ostrel::status
