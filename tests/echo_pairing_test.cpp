// The pairing of the pulse line's edges with their echoes, on a table of runs: each a
// list of calls, echoes and expiries, and the edges and counts it must give.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "timing/EchoPairing.h"

namespace ostrel::timing {
namespace {

using namespace std::chrono_literals;

// Times in the table are 64-bit counts of nanoseconds, and the rows build them from these units,
// as in kSecond + 1300 * kUs.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kUs = 1'000;
// How long an edge waits for its echo. The rows keep clear of the limit itself: echoes meant to
// pair come at most 1.4 ms after their own call, and an expiry meant to end a wait comes 3 ms
// after it.
constexpr auto kWindow = 2ms;

// One step of a run: a call (an edge the line made), an echo, or the clock passing.
struct Step {
    // The test's switch reads only the fields that belong to the kind; the others hold filler.
    enum class Kind { Call, Echo, Expire } kind;
    std::uint64_t pulse = 0;  // Call
    bool leading = true;      // Call
    bool rising = false;      // Call, Echo
    std::int64_t atNs = 0;    // Call: its call (and target); Echo: its time; Expire: now
    std::uint64_t count = 0;  // Echo: the kernel's count
};

Step call(std::uint64_t pulse, bool leading, bool rising, std::int64_t atNs) {
    return {Step::Kind::Call, pulse, leading, rising, atNs, 0};
}
// Pulse 0 and leading = true are filler: an echo brings only its time, count and direction, and
// whose echo it is is what the pairing must find out.
Step echo(bool rising, std::int64_t atNs, std::uint64_t count) {
    return {Step::Kind::Echo, 0, true, rising, atNs, count};
}
Step expire(std::int64_t nowNs) { return {Step::Kind::Expire, 0, true, false, nowNs, 0}; }

// An edge as the pairing must give it: its pulse, edge, and echo (none: no-echo).
struct Expected {
    std::uint64_t pulse;
    bool leading;
    // Counted from the edge's own call: an echo at kSecond + 1300 us of a call at kSecond is 1300
    // us here.
    std::optional<std::int64_t> echoNs;
    // The time between a pulse's two echoes, so only a trailing edge whose leading edge was echoed
    // too has one. In the first row the echoes come 1.3 ms after the fall and 1.4 ms after the
    // rise, so calls 20 ms apart give 20.1 ms.
    std::optional<std::int64_t> wireWidthNs = std::nullopt;
};

struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<Expected> edges;
    // Written in the rows as echoed, noEcho, stray, late, countJumps. The first two add up to the
    // number of expected edges in every row, since each edge ends as one or the other.
    EchoTally tally;
};

// A pulse of 20 ms: the line falls at the second (1000 ms) and rises 20 ms later.
constexpr std::int64_t kSecond = 1000 * kMs;
constexpr std::int64_t kRise = kSecond + 20 * kMs;

// Echo counts run on through a whole row. A stray or late echo still moves the count: after a
// stray one with count 1, the pulse's own echoes with 2 and 3 are no jump. An echo that never came
// leaves no gap either, so the next one to arrive has count 1.
std::vector<Case> cases() {
    // Where the count jumps from 0 to 3 with three edges waiting, the echo belongs to the third:
    // 1500 us less that call's 200 us gives 1300 us, and the two before it get none. The tally
    // counts this as one jump, not as two lost edges. With a single edge waiting, the same jump to
    // 3 still pairs it.
    return {
        {"both edges in order, with the width on the wire",
         {call(1, true, false, kSecond), echo(false, kSecond + 1300 * kUs, 1), call(1, false, true, kRise),
          echo(true, kRise + 1400 * kUs, 2)},
         {{1, true, 1300 * kUs}, {1, false, 1400 * kUs, 20 * kMs + 100 * kUs}},
         {2, 0, 0, 0, 0}},
        {"a missed echo: the leading edge's window ends with none, the trailing edge comes back",
         {call(1, true, false, kSecond), expire(kSecond + 3 * kMs), call(1, false, true, kRise),
          echo(true, kRise + 1 * kMs, 1)},
         {{1, true, std::nullopt}, {1, false, 1 * kMs}},
         {1, 1, 0, 0, 0}},
        {"a stray echo before any call, then the pulse's own",
         {echo(true, kSecond - 300 * kMs, 1), call(1, true, false, kSecond), echo(false, kSecond + 1 * kMs, 2),
          call(1, false, true, kRise), echo(true, kRise + 1 * kMs, 3)},
         {{1, true, 1 * kMs}, {1, false, 1 * kMs, 20 * kMs}},
         {2, 0, 1, 0, 0}},
        {"a stray echo between the edges, in the direction of neither",
         {call(1, true, false, kSecond), echo(false, kSecond + 1 * kMs, 1), echo(true, kSecond + 10 * kMs, 2),
          echo(false, kSecond + 11 * kMs, 3), call(1, false, true, kRise), echo(true, kRise + 1 * kMs, 4)},
         {{1, true, 1 * kMs}, {1, false, 1 * kMs, 20 * kMs}},
         {2, 0, 2, 0, 0}},
        {"a late echo: after its window it is counted late, not paired",
         {call(1, true, false, kSecond), expire(kSecond + 3 * kMs), echo(false, kSecond + 5 * kMs, 1),
          call(1, false, true, kRise), echo(true, kRise + 1 * kMs, 2)},
         {{1, true, std::nullopt}, {1, false, 1 * kMs}},
         {1, 1, 0, 1, 0}},
        {"a count that jumps past a waiting edge: the kernel saw it, but gave no time of it",
         {call(1, true, false, kSecond), call(1, false, true, kSecond + 100 * kUs),
          echo(true, kSecond + 1500 * kUs, 2)},
         {{1, true, std::nullopt}, {1, false, 1400 * kUs}},
         {1, 1, 0, 0, 1}},
        {"the count, not the time, says whose echo it is: two edges passed uncounted",
         {call(1, true, false, kSecond), call(1, false, true, kSecond + 100 * kUs),
          call(2, true, false, kSecond + 200 * kUs), echo(false, kSecond + 1500 * kUs, 3)},
         {{1, true, std::nullopt}, {1, false, std::nullopt}, {2, true, 1300 * kUs}},
         {1, 2, 0, 0, 1}},
        {"a count that jumps by noise before the edge: the edge in its window is still paired",
         {call(1, true, false, kSecond), echo(false, kSecond + 1 * kMs, 3), call(1, false, true, kRise),
          echo(true, kRise + 1 * kMs, 4)},
         {{1, true, 1 * kMs}, {1, false, 1 * kMs, 20 * kMs}},
         {2, 0, 0, 0, 1}},
        {"the plug pulled: every edge no-echo, and none given before its window ends",
         {call(1, true, false, kSecond), call(1, false, true, kRise), expire(kRise + 1 * kMs), expire(kRise + 3 * kMs),
          call(2, true, false, 2 * kSecond), expire(2 * kSecond + 3 * kMs)},
         {{1, true, std::nullopt}, {1, false, std::nullopt}, {2, true, std::nullopt}},
         {0, 3, 0, 0, 0}},
        {"an echo in the wrong direction is no echo of the edge",
         {call(1, true, false, kSecond), echo(true, kSecond + 1 * kMs, 1), expire(kSecond + 3 * kMs)},
         {{1, true, std::nullopt}},
         {0, 1, 1, 0, 0}},
        {"a count that does not move is no new edge",
         {call(1, true, false, kSecond), echo(false, kSecond + 1 * kMs, 1), call(1, false, true, kRise),
          echo(true, kRise + 500 * kUs, 1), echo(true, kRise + 1 * kMs, 2)},
         {{1, true, 1 * kMs}, {1, false, 1 * kMs, 20 * kMs}},
         {2, 0, 1, 0, 0}},
    };
}

TEST(EchoPairing, PairsEachEdgeByTheKernelsCount) {
    for (const Case& testCase : cases()) {
        SCOPED_TRACE(testCase.name);
        // A new pairing for each row, so that neither the last count nor the tally carries over.
        EchoPairing pairing(kWindow);
        std::vector<EdgeEcho> given;
        for (const Step& step : testCase.steps) {
            switch (step.kind) {
                case Step::Kind::Call:
                    // The same time is given as call and as target, so these rows cannot tell a
                    // delay measured from one from a delay measured from the other.
                    pairing.called({step.pulse, step.leading, step.rising, step.atNs, step.atNs});
                    break;
                case Step::Kind::Echo:
                    pairing.echoed({step.atNs, step.count, step.rising});
                    break;
                case Step::Kind::Expire:
                    pairing.expire(step.atNs);
                    break;
            }
            // Taken after each step and gathered in order, because one echo can decide several
            // edges at once and an expiry can decide one without any echo.
            for (const EdgeEcho& edge : pairing.takeDecided())
                given.push_back(edge);
        }
        // The loop below indexes both lists by i, so their lengths must agree first. A failure
        // here leaves the whole test, and the rows after this one are not run.
        ASSERT_EQ(given.size(), testCase.edges.size());
        for (std::size_t i = 0; i < given.size(); ++i) {
            SCOPED_TRACE("edge " + std::to_string(i));
            const Expected& expected = testCase.edges[i];
            EXPECT_EQ(given[i].call.pulse, expected.pulse);
            EXPECT_EQ(given[i].call.leading, expected.leading);
            EXPECT_EQ(given[i].echoed, expected.echoNs.has_value());
            // A mismatch of the two has already been reported above; the delay is compared only
            // when both sides have one.
            if (expected.echoNs && given[i].echoed) {
                EXPECT_EQ(given[i].echoNs(), *expected.echoNs);
            }
            // Compares the optionals themselves, so a width given where the row expects none fails
            // as well.
            EXPECT_EQ(given[i].wireWidthNs, expected.wireWidthNs);
        }
        const EchoTally& tally = pairing.tally();
        EXPECT_EQ(tally.echoed, testCase.tally.echoed);
        EXPECT_EQ(tally.noEcho, testCase.tally.noEcho);
        EXPECT_EQ(tally.stray, testCase.tally.stray);
        EXPECT_EQ(tally.late, testCase.tally.late);
        EXPECT_EQ(tally.countJumps, testCase.tally.countJumps);
    }
}

}  // namespace
}  // namespace ostrel::timing
