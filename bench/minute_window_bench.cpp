// The last-minute window at the fastest schedule: what one event costs to take in,
// and what the light's and the chart's look at a full minute costs, on this machine.
// It prints figures; it asserts nothing.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "os/UtcSample.h"
#include "status/PulseMinute.h"
#include "timing/EngineEvent.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace ostrel;

constexpr int kPulsesPerSecond = 50;  // a pulse every 20 ms, the fastest period
constexpr int kMinutes = 5;           // the window full, then kept full
constexpr int kLooks = 200;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kStartSeconds = 1'797'321'600;  // 2026-12-16T00:00:00Z

double nanosecondsEach(Clock::duration total, int count) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(total).count()) / count;
}

}  // namespace

int main() {
    status::PulseMinute minute;
    constexpr int kEvents = kMinutes * 60 * kPulsesPerSecond * 2;  // an edge and a miss or pre-trigger each
    std::vector<timing::EngineEvent> events(kEvents);
    for (int i = 0; i < kEvents; ++i) {
        timing::EngineEvent& event = events[i];
        const std::int64_t targetNs = kStartSeconds * kNanosecondsPerSecond +
                                      static_cast<std::int64_t>(i / 2) * (kNanosecondsPerSecond / kPulsesPerSecond);
        event.kind = i % 2 == 0 ? timing::EngineEventKind::EdgePulse : timing::EngineEventKind::EdgeMissed;
        event.target = os::UtcSample::fromNanoseconds(targetNs + i % 2);
        event.lineSent = true;
        event.entryLatenessNs = 1'000 + i % 997;
    }
    const Clock::time_point recordStart = Clock::now();
    for (const timing::EngineEvent& event : events)
        minute.record(event);
    const Clock::duration recording = Clock::now() - recordStart;

    const os::UtcSample now = events.back().target;
    std::size_t seen = 0;
    const Clock::time_point summaryStart = Clock::now();
    for (int i = 0; i < kLooks; ++i)
        seen += static_cast<std::size_t>(minute.summary(now).pulses);
    const Clock::duration summaries = Clock::now() - summaryStart;
    const Clock::time_point marksStart = Clock::now();
    for (int i = 0; i < kLooks; ++i)
        seen += minute.marks(now).size();
    const Clock::duration marks = Clock::now() - marksStart;

    std::printf("minute window at %d pulses/s, %d events over %d min (%zu entries kept, %zu seen)\n", kPulsesPerSecond,
                kEvents, kMinutes, minute.marks(now).size(), seen);
    std::printf("  record:  %.0f ns an event\n", nanosecondsEach(recording, kEvents));
    std::printf("  summary: %.1f µs a look at a full minute\n", nanosecondsEach(summaries, kLooks) / 1'000);
    std::printf("  marks:   %.1f µs a look at a full minute\n", nanosecondsEach(marks, kLooks) / 1'000);
    return 0;
}
