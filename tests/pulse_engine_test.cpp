// The pulse engine's thread: started and stopped whatever it is doing, its
// events handed over through the queue, the port it holds handed back.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/EngineFakes.h"
#include "support/FastClock.h"
#include "support/FixedClock.h"
#include "support/UnansweringSound.h"
#include "timing/PulseEngine.h"

using namespace ostrel;
using test::FastClock;
using test::simNs;

namespace {

constexpr os::PortHandle kPort = 7;

struct EngineRig {
    std::vector<std::string> trace;  // touched only by the engine thread while it runs
    test::ParkedClock parked{simNs(12, 0, 0, 500)};
    // Stands just before the turn of a second, inside the guard: the engine polls
    // it without end, as it would in the last microseconds before a pulse.
    test::FixedClock standing{simNs(12, 0, 0, 999, 900)};
    test::RecordingLine line{parked, trace};
    test::RecordingSound sound{parked, trace};
    test::FakePriority priority;
    test::ScriptedKernelClock kernelClock;

    timing::EngineServices services(os::UtcClock& clock) { return {clock, line, sound, priority, kernelClock}; }
};

const timing::EngineOptions kPps{.pps = true};

TEST(PulseEngine, StopWhileItSleepsEndsTheThreadAndHandsBackThePort) {
    EngineRig rig;
    timing::PulseEngine engine(rig.services(rig.parked));
    engine.start(kPps, kPort, "COM4");
    while (rig.parked.sleepsBegun() < 1)
        std::this_thread::yield();

    EXPECT_EQ(engine.stop(), kPort);
    EXPECT_FALSE(engine.running());
    EXPECT_TRUE(rig.trace.empty());
}

TEST(PulseEngine, StopWhileItSpinsEndsTheThreadBeforeTheTarget) {
    EngineRig rig;
    timing::PulseEngine engine(rig.services(rig.standing));
    engine.start(kPps, kPort, "COM4");
    while (rig.standing.readings.load() < 10'000)  // well into its spin
        std::this_thread::yield();

    EXPECT_EQ(engine.stop(), kPort);
    EXPECT_FALSE(engine.running());
    EXPECT_TRUE(rig.trace.empty()) << "nothing fired: the target never came";
}

TEST(PulseEngine, ReportsThePriorityItsThreadObtained) {
    EngineRig rig;
    rig.priority.grant = {os::PriorityGrant::Kind::Nice, -15, true};
    timing::PulseEngine engine(rig.services(rig.parked));
    EXPECT_FALSE(engine.priorityGrant());

    engine.start(kPps, kPort, "COM4");
    while (rig.parked.sleepsBegun() < 1)
        std::this_thread::yield();

    ASSERT_TRUE(engine.priorityGrant());
    EXPECT_EQ(engine.priorityGrant()->kind, os::PriorityGrant::Kind::Nice);
    EXPECT_EQ(engine.priorityGrant()->value, -15);
    engine.stop();
}

TEST(PulseEngine, ChoosesTheSoundsAtStartAtEachChangeAndNoneAtStop) {
    EngineRig rig;
    timing::PulseEngine engine(rig.services(rig.parked));
    const os::UtcSample startAt = os::UtcSample::fromNanoseconds(simNs(12, 0, 10, 0));
    engine.start({.tick = true, .beep = true, .schedule = {.period = std::chrono::seconds{5}}, .startAt = startAt},
                 kPort, "COM4");
    engine.setOptions({.pps = true, .tick = true});  // the start is the run's: a change hands none
    engine.stop();
    engine.stop();  // already stopped: chooses nothing again

    const std::vector<std::pair<bool, bool>> expected = {{true, true}, {true, false}, {false, false}};
    EXPECT_EQ(rig.sound.choices, expected);
    ASSERT_EQ(rig.sound.places.size(), 3u);
    ASSERT_TRUE(rig.sound.places[0] && rig.sound.places[1]);
    // Every five seconds, then every second, both from the run's start.
    const std::int64_t startNs = startAt.totalNanoseconds();
    EXPECT_EQ(rig.sound.places[0]->placeAtOrAfter(startNs + 1), startNs + 5'000'000'000);
    EXPECT_EQ(rig.sound.places[1]->placeAtOrAfter(startNs + 1), startNs + 1'000'000'000);
    EXPECT_EQ(rig.sound.places[1]->placeAtOrAfter(0), startNs);
    EXPECT_EQ(rig.sound.places[2], nullptr);
}

TEST(PulseEngine, ThePulseThreadNeverWaitsForTheSound) {
    EngineRig rig;
    FastClock fast;
    test::RecordingLine line{fast, rig.trace};
    test::UnansweringSound sound;
    timing::PulseEngine engine({fast, line, sound, rig.priority, rig.kernelClock});
    engine.start({.pps = true, .tick = true, .beep = true}, kPort, "COM4");
    constexpr int kSeconds = 5;
    std::vector<timing::EngineEvent> edges;
    timing::EngineEvent event;
    // Bounded by the events, not by time: a held thread would stop them coming.
    while (edges.size() < kSeconds && sound.heldCalls.load() == 0) {
        if (engine.nextEvent(event) && event.kind == timing::EngineEventKind::EdgePulse)
            edges.push_back(event);
        else
            std::this_thread::yield();
    }
    const int held = sound.heldCalls.load();
    sound.release();
    engine.stop();

    EXPECT_EQ(held, 0) << "the pulse thread called the sound";
    ASSERT_EQ(edges.size(), static_cast<std::size_t>(kSeconds));
    for (int i = 0; i < kSeconds; ++i)
        EXPECT_EQ(edges[i].target.totalNanoseconds(), simNs(12, 0, 1 + i, 0)) << i;
}

TEST(PulseEngine, EventsReachTheConsumerInOrderAndAFullQueueDropsAndCounts) {
    EngineRig rig;
    FastClock fast;
    test::RecordingLine line{fast, rig.trace};
    timing::PulseEngine engine({fast, line, rig.sound, rig.priority, rig.kernelClock});
    engine.start({.pps = true, .preTrigger = true}, kPort, "COM4");
    // Nobody drains: the queue fills with the first events and drops the rest.
    while (engine.droppedEvents() == 0)
        std::this_thread::yield();
    engine.stop();

    std::vector<timing::EngineEvent> events;
    timing::EngineEvent event;
    while (engine.nextEvent(event))
        events.push_back(event);
    ASSERT_EQ(events.size(), timing::PulseEngine::kQueueCapacity);
    EXPECT_EQ(events[0].kind, timing::EngineEventKind::PreTriggerPulse);
    EXPECT_EQ(events[0].target.totalNanoseconds(), simNs(12, 0, 0, 950));
    EXPECT_EQ(events[1].kind, timing::EngineEventKind::EdgePulse);
    EXPECT_EQ(events[1].target.totalNanoseconds(), simNs(12, 0, 1, 0));
    for (std::size_t i = 1; i < events.size(); ++i)
        EXPECT_LT(events[i - 1].target.totalNanoseconds(), events[i].target.totalNanoseconds()) << i;
}

// The consumer may sleep: the signal is raised once the priority is known and
// after each event queued, dropped ones included.
TEST(PulseEngine, RaisesTheSignalForThePriorityAndForEachEvent) {
    EngineRig rig;
    FastClock fast;
    test::RecordingLine line{fast, rig.trace};
    test::CountingSignal signal;
    timing::PulseEngine engine({fast, line, rig.sound, rig.priority, rig.kernelClock});
    engine.wakeOnEvents(&signal);
    engine.start({.pps = true, .preTrigger = true}, kPort, "COM4");
    while (signal.raises.load() < 6)
        std::this_thread::yield();
    engine.stop();

    std::size_t events = 0;
    timing::EngineEvent event;
    while (engine.nextEvent(event))
        ++events;
    EXPECT_GE(events, 5u);
    EXPECT_EQ(static_cast<std::uint64_t>(signal.raises.load()), events + engine.droppedEvents() + 1);
}

}  // namespace
