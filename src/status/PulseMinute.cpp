// A minute of engine events kept as chart entries.
#include "status/PulseMinute.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "os/SerialLine.h"

namespace ostrel::status {
namespace {

using std::chrono::nanoseconds;

// Keeps the engine events worth marking as entries in the order of their targets, and derives the
// chart's marks and the minute's figures from them on request. record() trims the queue at both
// ends before it appends, measuring age from the new event's target. marks() and summary() filter
// again by their own `now`, so entries that have aged out since the last event are not shown
// although they are still stored.
constexpr std::int64_t kSpanNs = nanoseconds(PulseMinute::kSpan).count();

std::int64_t magnitude(std::int64_t value) { return value < 0 ? -value : value; }

// How long before `now` the entry was aimed, in ns; negative for one aimed later.
std::int64_t ageNs(const os::UtcSample& at, const os::UtcSample& now) {
    return now.totalNanoseconds() - at.totalNanoseconds();
}

// Age 0 is inside and an age of exactly kSpan is outside; an entry aimed after `now` has a
// negative age and is outside too.
bool inMinute(std::int64_t age) { return age >= 0 && age < kSpanNs; }

}  // namespace

double latenessLevel(std::int64_t latenessNs) {
    const double floor = static_cast<double>(PulseMinute::kScaleFloor.count());
    const double ceiling = static_cast<double>(PulseMinute::kScaleCeiling.count());
    // The clamp keeps the result between 0 and 1 and keeps a lateness of 0 away from the
    // logarithm, which has no finite value there. Early and late pulses of the same size get the
    // same level.
    const double value = std::clamp(static_cast<double>(magnitude(latenessNs)), floor, ceiling);
    // Equal ratios make equal steps: a value at the geometric mean of floor and ceiling gives 0.5.
    return std::log(value / floor) / std::log(ceiling / floor);
}

void PulseMinute::record(const timing::EngineEvent& event) {
    Entry entry{event.target, MarkKind::Edge, 0};
    switch (event.kind) {
        case timing::EngineEventKind::EdgePulse:
        case timing::EngineEventKind::PreTriggerPulse:
            if (!event.lineSent)
                return;
            if (event.error != 0) {
                // A lost port has its own event; only other failures are marked here.
                if (os::isPortGoneError(event.error))
                    return;
                // The lateness stays 0, since a failed call has none to show.
                entry.kind = MarkKind::FailedCall;
                break;
            }
            entry.kind = event.kind == timing::EngineEventKind::EdgePulse ? MarkKind::Edge : MarkKind::PreTrigger;
            entry.latenessNs = event.latenessNs(compensated_);
            break;
        case timing::EngineEventKind::EdgeMissed:
        case timing::EngineEventKind::PreTriggerMissed:
            entry.kind = MarkKind::Missed;
            entry.places = event.places;  // a gap the process stood still over, counted whole
            break;
        case timing::EngineEventKind::PortLost:
            entry.kind = MarkKind::PortLost;
            break;
        case timing::EngineEventKind::EdgeHeld:
        case timing::EngineEventKind::PreTriggerHeld:
        case timing::EngineEventKind::PortReopenFailed:
        case timing::EngineEventKind::PortBack:
        case timing::EngineEventKind::ScheduleDone:
            return;
    }
    // After a step of the clock backwards, entries aimed "later" than this one go;
    // they are the newest, at the back.
    while (!entries_.empty() && ageNs(entries_.back().at, event.target) < 0)
        entries_.pop_back();
    // The front is the oldest entry, so trimming can stop at the first one that may stay. The size
    // test is >= to leave room for the entry appended next, which keeps the queue within
    // kMaxEntries.
    while (!entries_.empty() && (!inMinute(ageNs(entries_.front().at, event.target)) || entries_.size() >= kMaxEntries))
        entries_.pop_front();
    entries_.push_back(entry);
}

std::vector<ChartMark> PulseMinute::marks(const os::UtcSample& now) const {
    std::vector<ChartMark> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        const std::int64_t age = ageNs(entry.at, now);
        if (!inMinute(age))
            continue;
        const bool pulse = entry.kind == MarkKind::Edge || entry.kind == MarkKind::PreTrigger;
        // Marks that are not pulses have no lateness to scale and get the full level, 1.0.
        result.push_back({entry.kind, static_cast<double>(age) / 1e9, pulse ? latenessLevel(entry.latenessNs) : 1.0,
                          entry.latenessNs, entry.at.totalNanoseconds()});
    }
    return result;
}

MinuteSummary PulseMinute::summary(const os::UtcSample& now) const {
    MinuteSummary result;
    for (const Entry& entry : entries_) {
        if (!inMinute(ageNs(entry.at, now)))
            continue;
        switch (entry.kind) {
            case MarkKind::Edge:
            case MarkKind::PreTrigger:
                ++result.pulses;
                if (magnitude(entry.latenessNs) > nanoseconds(kLatePulse).count())
                    ++result.latePulses;
                // Compares sizes but keeps the sign, and a tie keeps the earlier entry: 2000,
                // -5000, 5000 gives -5000.
                if (!result.worstLatenessNs || magnitude(entry.latenessNs) > magnitude(*result.worstLatenessNs))
                    result.worstLatenessNs = entry.latenessNs;
                break;
            case MarkKind::Missed: {
                constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
                // Both the entry's places and the sum are capped at the largest int. The two terms
                // together are then at most 4294967294, which cannot wrap in 64 bits, and the cast
                // back to int keeps its value.
                result.missedPulses = static_cast<int>(
                    std::min(kMost, static_cast<std::uint64_t>(result.missedPulses) + std::min(kMost, entry.places)));
                break;
            }
            case MarkKind::FailedCall:
                ++result.failedCalls;
                break;
            case MarkKind::PortLost:
                ++result.portLosses;
                break;
        }
    }
    return result;
}

}  // namespace ostrel::status
