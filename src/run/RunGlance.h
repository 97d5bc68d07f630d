// What a run shows its face at each refresh, in one value: whether events came,
// the light and the grid, the notices (each marked new or not), the figures of
// the summary line, and whether the run ended by its count. The faces only show it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/KernelClockState.h"
#include "os/SoundOutput.h"
#include "os/UtcSample.h"
#include "run/RunEnd.h"
#include "status/PulseHealth.h"
#include "status/PulseLight.h"
#include "status/PulseMinute.h"
#include "status/StatusGrid.h"

namespace ostrel::run {

// What a notice is about; one notice of each at a time.
enum class NoticeTopic : std::uint8_t {
    NoSound,        // the sound device fails: "no sound: …"
    PulseLog,       // the pulse log stopped: "pulse log stopped: …"
    DroppedEvents,  // events the face fell behind on
    SoundTiming,    // how the tick and the beep play
    Metrics,        // the metrics file was not written
};

enum class NoticeSeverity : std::uint8_t {
    Detail,   // news only to a curious reader (the sound's timing while all is well)
    Note,     // shown while it lasts; the headless lines carry it in their own summary
    Warning,  // shown while it lasts, and said once as a warning when new
};

struct RunNotice {
    NoticeTopic topic = NoticeTopic::NoSound;
    NoticeSeverity severity = NoticeSeverity::Warning;
    std::string text;
    bool fresh = false;  // not among the last refresh's notices, or in other words

    bool operator==(const RunNotice&) const = default;
};

// The notices' latch: a notice is new when its topic had none, or another text,
// at the last refresh, so that a warning that lasts is said once, and again
// only after it went away or changed.
class NoticeLatch {
public:
    // `current`, each marked fresh or not; they are the last from here.
    std::vector<RunNotice> mark(std::vector<RunNotice> current);
    // `text` of `topic` is said already (in a start line): not new at its next refresh.
    void said(NoticeTopic topic, std::string text);
    // The notice of `topic` is new again at its next showing (a log reopened).
    void forget(NoticeTopic topic);
    void clear() { last_.clear(); }

private:
    std::vector<std::pair<NoticeTopic, std::string>> last_;
};

// The figures behind a summary line: the headless minute and stop lines.
struct RunSummary {
    status::PulseHealthSnapshot health;
    status::MinuteSummary minute;
    os::KernelClockState clock;
    std::uint64_t droppedEvents = 0;
    os::SoundReport sound;
    std::string wire;  // what the loopback saw (status::echoWords); "" without one
    // "3 of 3 pulses seen on the wire" (status::echoTally); "" without a loopback
    // or before a pulse is paired.
    std::string wireTally;
};

struct RunGlance {
    os::UtcSample now{};  // read after the events were taken; the rest is as of it
    bool events = false;  // the engine's events or the time messages' results came
    // The light, the grid, the notices and the summary were judged afresh: at an
    // event and at each turn of the UTC second. Otherwise they are the last
    // judged, no notice new.
    bool judged = false;
    status::PulseLight light;
    status::StatusGrid grid;
    std::vector<RunNotice> notices;  // the current ones, in NoticeTopic's order
    RunSummary summary;
    // The run ended by its count: the face stops it. Nothing else is judged then.
    // Its account may still lack the last places: PulseRun::countedEnd() after stop() has them all.
    std::optional<RunEnd> done;
};

}  // namespace ostrel::run
