// A run's pulses paired with their echoes as the run's thread sees them: the engine's
// events and the reader's echoes in whichever order they arrive, on a table of runs,
// each giving its events back in the engine's order with the echo each pulse had.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "run/RunEchoes.h"
#include "support/EngineEvents.h"

namespace ostrel::run {
namespace {

using namespace std::chrono_literals;
using Kind = timing::EngineEventKind;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kSecond = 1'000 * kMs;
constexpr std::int64_t kStart = 1'800'000'000 * kSecond;  // the first pulse's target
constexpr auto kWindow = 20ms;

// One step: the engine's event of pulse `n` (its leading call at its target, the
// trailing one `widthMs` later), another event, an echo, or the run taking what is ready.
struct Step {
    enum class Type { Pulse, Other, Echo, Take } type;
    int n = 0;                // Pulse: the second after kStart; Other: its second
    std::int64_t atNs = 0;    // Echo: its time after kStart; Take: now after kStart
    std::uint64_t count = 0;  // Echo: the kernel's count
    bool rising = false;      // Echo
    int widthMs = 20;         // Pulse
};

Step pulse(int n, int widthMs = 20) { return {Step::Type::Pulse, n, 0, 0, false, widthMs}; }
Step portLost(int n) { return {Step::Type::Other, n}; }
// The echoes of a pulse resting asserted: its leading edge falls, its trailing one rises.
Step echo(std::int64_t atNs, std::uint64_t count, bool rising) { return {Step::Type::Echo, 0, atNs, count, rising}; }
Step take(std::int64_t nowNs) { return {Step::Type::Take, 0, nowNs}; }

// What an event taken must be: its kind, and for a pulse its echo (none: no-echo).
struct Given {
    Kind kind;
    std::optional<std::int64_t> echoNs;
    bool operator==(const Given&) const = default;
};

struct RunCase {
    const char* name;
    std::vector<Step> steps;
    std::vector<Given> given;  // every event taken, in order
};

void PrintTo(const Given& given, std::ostream* out) {
    *out << static_cast<int>(given.kind) << ":" << (given.echoNs ? std::to_string(*given.echoNs) : "no-echo");
}

class RunEchoesTest : public testing::TestWithParam<RunCase> {};

TEST_P(RunEchoesTest, GivesEachEventInOrderWithItsPulsesEcho) {
    RunEchoes echoes(kWindow);
    std::vector<Given> given;
    const auto keep = [&](const std::vector<EchoedEvent>& ready) {
        for (const EchoedEvent& event : ready)
            given.push_back({event.event.kind, event.echoNs});
    };
    for (const Step& step : GetParam().steps) {
        const std::int64_t secondNs = kStart + step.n * kSecond;
        switch (step.type) {
            case Step::Type::Pulse: {
                timing::EngineEvent event =
                    test::sentPulse(Kind::EdgePulse, os::UtcSample::fromNanoseconds(secondNs), 0);
                event.fired = os::UtcSample::fromNanoseconds(secondNs);
                event.setWidthNs = step.widthMs * kMs;
                event.trailingCallUtcNs = secondNs + step.widthMs * kMs;
                echoes.event(event, pulse::PulseRest::Asserted, true);
                break;
            }
            case Step::Type::Other:
                echoes.event(test::engineEvent(Kind::PortLost, os::UtcSample::fromNanoseconds(secondNs), 5),
                             pulse::PulseRest::Asserted, true);
                break;
            case Step::Type::Echo:
                echoes.echoed({kStart + step.atNs, step.count, step.rising});
                break;
            case Step::Type::Take:
                keep(echoes.takeReady(kStart + step.atNs));
                break;
        }
    }
    EXPECT_EQ(given, GetParam().given);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunEchoesTest,
    testing::Values(
        // The reader gives the leading edge's echo while the engine has not queued
        // its pulse yet (it does so after the trailing call): it waits for it.
        RunCase{"EchoesBeforeTheirPulsesEvent",
                {echo(1 * kMs, 1, false), echo(21 * kMs, 2, true), take(22 * kMs), pulse(0), take(100 * kMs)},
                {{Kind::EdgePulse, 1 * kMs}}},
        RunCase{"EchoesAfterTheEvent",
                {pulse(0), echo(1 * kMs, 1, false), echo(21 * kMs, 2, true), take(100 * kMs)},
                {{Kind::EdgePulse, 1 * kMs}}},
        // Nothing decides a pulse before its window and one more have passed.
        RunCase{"APulseWaitsForItsWindow",
                {pulse(0), take(35 * kMs), echo(1 * kMs, 1, false), echo(21 * kMs, 2, true), take(100 * kMs)},
                {{Kind::EdgePulse, 1 * kMs}}},
        RunCase{"APulledPlugIsNoEcho",
                {pulse(0), take(100 * kMs), pulse(1), take(kSecond + 100 * kMs)},
                {{Kind::EdgePulse, std::nullopt}, {Kind::EdgePulse, std::nullopt}}},
        // The events behind a pulse still waiting wait with it, in the engine's order.
        RunCase{
            "AnEventBehindAPulseWaitsForIt",
            {pulse(0), portLost(0), take(10 * kMs), echo(1 * kMs, 1, false), echo(21 * kMs, 2, true), take(100 * kMs)},
            {{Kind::EdgePulse, 1 * kMs}, {Kind::PortLost, std::nullopt}}},
        // An instant pulse is over before a wake-up tells its edges apart: one echo
        // counting both still shows the pulse came back.
        RunCase{"AnInstantPulsesOneWakeUp",
                {pulse(0, 0), echo(1 * kMs, 2, true), take(100 * kMs)},
                {{Kind::EdgePulse, 1 * kMs}}},
        // An echo of a pulse's leading edge only: the trailing one is lost, the pulse
        // still came back; the next pulse's echoes pair by the kernel's counts.
        RunCase{"ALostTrailingEchoAndTheNextPulse",
                {pulse(0), echo(1 * kMs, 1, false), pulse(1), echo(kSecond + 2 * kMs, 3, false),
                 echo(kSecond + 22 * kMs, 4, true), take(kSecond + 100 * kMs)},
                {{Kind::EdgePulse, 1 * kMs}, {Kind::EdgePulse, 2 * kMs}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace ostrel::run
