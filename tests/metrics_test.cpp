// The run's figures for monitoring: pulses counted by kind and result with their
// lateness histograms, the exposition text made of them, and the file written on time.
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QProcess>

#include "formats/MetricsText.h"
#include "run/MetricsPublisher.h"
#include "status/PulseCounts.h"
#include "support/EngineEvents.h"
#include "support/FilesSeen.h"

namespace ostrel::test {
namespace {

using status::PulseKind;
using status::PulseResult;
using status::PulseSide;
using timing::EngineEvent;
using timing::EngineEventKind;

// `entryNs` is where the call began relative to the target, negative when early, and `callNs` how
// long it took, so the pulse was complete at their sum. An `error` other than 0 makes it a failed
// pulse.
EngineEvent pulse(EngineEventKind kind, std::int64_t entryNs, std::int64_t callNs, int error = 0) {
    return sentPulse(kind, {}, entryNs, callNs, error);
}

// An event with no call to the port behind it: a missed place, a change of the port, or a pulse
// that was only sounded.
EngineEvent eventOf(EngineEventKind kind) { return engineEvent(kind, {}); }

// Each event where the pulse log puts it: sent ("ok"), missed or failed (an errno);
// sounds without a port and the port's own events count nothing.
TEST(PulseCounts, CountsEachKindByResultAsTheLogRecordsIt) {
    status::PulseCounts counts;
    counts.record(pulse(EngineEventKind::EdgePulse, 2'000, 1'000));
    counts.record(pulse(EngineEventKind::EdgePulse, 2'000, 1'000));
    counts.record(pulse(EngineEventKind::PreTriggerPulse, 2'000, 1'000));
    counts.record(pulse(EngineEventKind::EdgePulse, 2'000, 1'000, EIO));
    counts.record(pulse(EngineEventKind::PreTriggerPulse, 2'000, 1'000, EINVAL));
    counts.record(eventOf(EngineEventKind::EdgeMissed));
    counts.record(eventOf(EngineEventKind::PreTriggerMissed));
    counts.record(eventOf(EngineEventKind::PreTriggerMissed));
    counts.record(eventOf(EngineEventKind::EdgePulse));  // the sounds only
    for (const EngineEventKind kind :
         {EngineEventKind::PortLost, EngineEventKind::PortReopenFailed, EngineEventKind::PortBack})
        counts.record(eventOf(kind));

    EXPECT_EQ(counts.pulses(PulseKind::Edge, PulseResult::Sent), 2u);
    EXPECT_EQ(counts.pulses(PulseKind::Edge, PulseResult::Failed), 1u);
    EXPECT_EQ(counts.pulses(PulseKind::Edge, PulseResult::Missed), 1u);
    EXPECT_EQ(counts.pulses(PulseKind::PreTrigger, PulseResult::Sent), 1u);
    EXPECT_EQ(counts.pulses(PulseKind::PreTrigger, PulseResult::Failed), 1u);
    EXPECT_EQ(counts.pulses(PulseKind::PreTrigger, PulseResult::Missed), 2u);
    // Only sent pulses enter the offset histograms. The failed ones carry the same times but must
    // not be measured.
    for (const auto& [kind, sent] : {std::pair{PulseKind::Edge, 2u}, std::pair{PulseKind::PreTrigger, 1u}})
        EXPECT_EQ(counts.offset(kind, PulseSide::Early).count + counts.offset(kind, PulseSide::Late).count, sent);
    // None of these pulses has a width set, so there is no error to count.
    EXPECT_EQ(counts.widthError().count, 0u);
}

// Completion (entry + call) with compensation, entry without; each on its side
// of the target, in the buckets at or above its distance from it. No sum goes
// down: an early pulse adds its distance to the early side's.
TEST(PulseCounts, PutsEachOffsetOnItsSideInTheBucketsAtOrAboveIt) {
    // Starts compensated, so the first pulse is measured when its call was complete.
    status::PulseCounts counts(true);
    counts.record(pulse(EngineEventKind::EdgePulse, 1'500, 1'500));  // 3 µs late at completion
    // Changes how later pulses are measured; the one already recorded stays where it is.
    counts.setCompensated(false);
    // The 900 ms call must not count now: 930 ms would fall past the last bound, while 30 ms at
    // entry is within 50 ms.
    counts.record(pulse(EngineEventKind::EdgePulse, 30'000'000, 900'000'000));  // 30 ms at entry
    counts.record(pulse(EngineEventKind::EdgePulse, -4'000, 0));                // 4 µs early
    counts.record(pulse(EngineEventKind::EdgePulse, 80'000'000, 0));            // past the last bound
    // Zero counts as late, so each sent pulse is on exactly one side.
    counts.record(pulse(EngineEventKind::EdgePulse, 0, 0));                     // on time: late by nothing
    counts.record(pulse(EngineEventKind::EdgePulse, -60'000'000, 0));           // early past the last bound

    struct SideCase {
        PulseSide side;
        std::vector<std::uint64_t> buckets;
        std::uint64_t count;
        double sumSeconds;
    };
    // Buckets are cumulative. On the late side the pulse on time is in the first and so in all,
    // the 3 µs pulse joins at 5 µs, the third place, and the 30 ms one at 50 ms, the last. The 80
    // ms pulse is in no bucket, only in the count of 4 and the sum.
    const SideCase cases[] = {
        {PulseSide::Late, {1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3}, 4, 3e-6 + 30e-3 + 80e-3},
        {PulseSide::Early, {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, 4e-6 + 60e-3},
    };
    for (const SideCase& c : cases) {
        const status::Histogram& offset = counts.offset(PulseKind::Edge, c.side);
        EXPECT_EQ(std::vector<std::uint64_t>(offset.counts.begin(), offset.counts.end()), c.buckets);
        EXPECT_EQ(offset.count, c.count);
        EXPECT_DOUBLE_EQ(offset.sumSeconds, c.sumSeconds);
    }
}

TEST(PulseCounts, MeasuresTheWidthErrorOfPulsesWithAWidth) {
    status::PulseCounts counts;
    EngineEvent longer = pulse(EngineEventKind::EdgePulse, 0, 0);
    longer.setWidthNs = 10'000'000;
    // 150 µs too long, and the other pulse 3 µs too short. Both errors are added as sizes, so they
    // do not cancel out in the sum.
    longer.widthNs = 10'150'000;
    // Copied to keep the set width; only the measured one differs.
    EngineEvent shorter = longer;
    shorter.widthNs = 9'997'000;
    counts.record(longer);
    counts.record(shorter);
    counts.record(pulse(EngineEventKind::EdgePulse, 0, 0));  // the instant pulse: no width to miss
    EXPECT_EQ(counts.widthError().count, 2u);
    EXPECT_DOUBLE_EQ(counts.widthError().sumSeconds, 150e-6 + 3e-6);
    EXPECT_EQ(counts.widthError().counts[1], 0u);  // 2 µs
    EXPECT_EQ(counts.widthError().counts[2], 1u);  // 5 µs
    EXPECT_EQ(counts.widthError().counts[7], 2u);  // 200 µs
    // A pulse a stop cut short has no width to measure.
    EngineEvent cut = longer;
    // Without the cut mark this would count as an error of 400 ms.
    cut.widthNs = 410'000'000;
    cut.widthCut = true;
    counts.record(cut);
    EXPECT_EQ(counts.widthError().count, 2u);
}

// One event can stand for a run of places without a pulse, and the counter must rise by the number
// of places and not by one.
TEST(PulseCounts, CountsEveryPlaceAMissedEventStandsFor) {
    status::PulseCounts counts;
    EngineEvent gap = pulse(EngineEventKind::EdgeMissed, 0, 0);
    gap.places = 54;
    counts.record(gap);
    EngineEvent lost = pulse(EngineEventKind::PreTriggerMissed, 0, 0);
    lost.places = 8;
    // An error does not turn a missed pulse into a failed one: the kind of the event decides.
    lost.error = EIO;
    counts.record(lost);
    EXPECT_EQ(counts.pulses(status::PulseKind::Edge, status::PulseResult::Missed), 54u);
    EXPECT_EQ(counts.pulses(status::PulseKind::PreTrigger, status::PulseResult::Missed), 8u);
}

// Gives the lines without their newlines; the newline at the very end opens no empty last line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// Compares whole lines, since a search in the text would also find a sample of 1 at the start of
// one of 10.
bool hasLine(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = linesOf(text);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// What Prometheus' own linter says of `text` ("" when it finds nothing wrong),
// or why it could not be asked.
std::string promtoolLint(const std::string& text) {
    // Its complaints are merged with its normal output, so one read gets all it said. Each way of
    // failing comes back as text, which the caller's comparison with "" then shows.
    QProcess promtool;
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral("promtool"), {QStringLiteral("check"), QStringLiteral("metrics")});
    if (!promtool.waitForStarted(10'000))
        return "promtool is missing; scripts/setup --test installs it (Debian package prometheus)";
    promtool.write(text.data(), static_cast<qint64>(text.size()));
    // promtool reads its input to the end, so without this it would wait for more until the time
    // ran out.
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(30'000))
        return "promtool did not end";
    const std::string said = promtool.readAll().toStdString();
    // Remarks count even when the exit code is 0, because they are returned and so are not "".
    return promtool.exitCode() == 0 ? said : "promtool refused the text: " + said;
}

// Holds a pointer to `counts`, which must outlive the figures. Period, width and the running flag
// keep their defaults, which the tests below expect as 1 s, 0 and 1.
formats::RunFigures someFigures(const status::PulseCounts& counts) {
    formats::RunFigures figures;
    figures.port = "ttyUSB0";
    figures.version = "1.5.0.0";
    figures.startTimeSeconds = 1'797'379'200;
    figures.pulses = &counts;
    os::KernelClockState clock;
    clock.unsynchronized = false;
    // In microseconds; the text gives seconds, so 1500 becomes 0.0015.
    clock.maxErrorUs = 1500;
    figures.clock = clock;
    figures.portUp = true;
    figures.priority = os::PriorityGrant{os::PriorityGrant::Kind::RealTime, 99, false};
    figures.sound.played = 7;
    figures.sound.lost = 1;
    return figures;
}

// Every family with its HELP and TYPE before its samples, the port on each sample.
TEST(MetricsText, OpensEachFamilyWithHelpAndTypeAndLabelsEverySampleWithThePort) {
    status::PulseCounts counts;
    // Complete 3 µs after the target, which is how a PulseCounts measures unless told otherwise.
    // The entry alone, 1.5 µs, would already be in the 2 µs bucket, which has to stay at 0.
    counts.record(pulse(EngineEventKind::EdgePulse, 1'500, 1'500));
    const std::string text = formats::metricsText(someFigures(counts));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');

    struct Family {
        const char* name;
        const char* type;
    };
    for (const Family family :
         {Family{"ostrel_pulses_total", "counter"}, Family{"ostrel_pulse_offset_seconds", "histogram"},
          Family{"ostrel_pulse_period_seconds", "gauge"}, Family{"ostrel_pulse_width_seconds", "gauge"},
          Family{"ostrel_running", "gauge"}, Family{"ostrel_clock_synchronized", "gauge"},
          Family{"ostrel_clock_error_bound_seconds", "gauge"}, Family{"ostrel_port_up", "gauge"},
          Family{"ostrel_realtime_priority", "gauge"}, Family{"ostrel_sound_played_total", "counter"},
          Family{"ostrel_sound_lost_total", "counter"}, Family{"ostrel_start_time_seconds", "gauge"},
          Family{"ostrel_build_info", "gauge"}}) {
        const std::size_t help = text.find(std::string("# HELP ") + family.name + ' ');
        const std::size_t type = text.find(std::string("# TYPE ") + family.name + ' ' + family.type + '\n');
        // The newline before the name keeps the HELP and TYPE lines from matching, as the name
        // stands inside them. A histogram is found by the start of its sample names, such as the
        // one ending in _bucket.
        const std::size_t sample = text.find(std::string("\n") + family.name);
        EXPECT_TRUE(help != std::string::npos && help < type && type < sample) << family.name;
    }
    for (const std::string& line : linesOf(text)) {
        // Looks at the first character only, so a # further on in a line does not make it a
        // comment.
        if (line.rfind('#', 0) != 0) {
            EXPECT_NE(line.find("{port=\"ttyUSB0\""), std::string::npos) << line;
        }
    }
    // Kinds and sides without a pulse are expected as well, with the value 0, so a series is there
    // from the start and does not appear with its first event.
    for (const char* line :
         {"ostrel_pulses_total{port=\"ttyUSB0\",kind=\"edge\",result=\"sent\"} 1",
          "ostrel_pulses_total{port=\"ttyUSB0\",kind=\"pretrigger\",result=\"missed\"} 0",
          "ostrel_pulse_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"late\",le=\"2e-06\"} 0",
          "ostrel_pulse_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"late\",le=\"5e-06\"} 1",
          "ostrel_pulse_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"late\",le=\"0.05\"} 1",
          "ostrel_pulse_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"late\",le=\"+Inf\"} 1",
          "ostrel_pulse_offset_seconds_sum{port=\"ttyUSB0\",kind=\"edge\",side=\"late\"} 3e-06",
          "ostrel_pulse_offset_seconds_count{port=\"ttyUSB0\",kind=\"edge\",side=\"late\"} 1",
          "ostrel_pulse_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"early\",le=\"+Inf\"} 0",
          "ostrel_pulse_offset_seconds_sum{port=\"ttyUSB0\",kind=\"edge\",side=\"early\"} 0",
          "ostrel_pulse_offset_seconds_count{port=\"ttyUSB0\",kind=\"pretrigger\",side=\"early\"} 0",
          "ostrel_pulse_offset_seconds_count{port=\"ttyUSB0\",kind=\"pretrigger\",side=\"late\"} 0",
          "ostrel_pulse_period_seconds{port=\"ttyUSB0\"} 1",
          "ostrel_pulse_width_seconds{port=\"ttyUSB0\"} 0",
          "ostrel_running{port=\"ttyUSB0\"} 1",
          "ostrel_clock_synchronized{port=\"ttyUSB0\"} 1",
          "ostrel_clock_error_bound_seconds{port=\"ttyUSB0\"} 0.0015",
          "ostrel_port_up{port=\"ttyUSB0\"} 1",
          "ostrel_realtime_priority{port=\"ttyUSB0\"} 1",
          "ostrel_sound_played_total{port=\"ttyUSB0\"} 7",
          "ostrel_sound_lost_total{port=\"ttyUSB0\"} 1",
          "ostrel_start_time_seconds{port=\"ttyUSB0\"} 1797379200",
          "ostrel_build_info{port=\"ttyUSB0\",version=\"1.5.0.0\"} 1"})
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    EXPECT_EQ(text.find("ostrel_pulse_width_error_seconds"), std::string::npos) << "no width is set";
}

// A run with a loopback: each pulse's echo on its side of the target, as the
// pulses' offsets are, the pulses not seen on the wire among the results, and the
// method; without a loopback none of it is written.
TEST(MetricsText, CountsTheEchoesOfARunWithALoopback) {
    status::PulseCounts counts;
    const EngineEvent edge = pulse(EngineEventKind::EdgePulse, 1'500, 1'500);
    for (const EngineEvent& event : {edge, edge, edge, pulse(EngineEventKind::PreTriggerPulse, 0, 1'000)})
        counts.record(event);
    // The word must be missing everywhere, so the result "no-echo" may not appear with a 0 either.
    EXPECT_EQ(formats::metricsText(someFigures(counts)).find("echo"), std::string::npos);

    counts.recordEcho(edge, 3'000);   // late
    counts.recordEcho(edge, -1'500);  // early: a negative offset has its own side, as a size
    // No value means that the echo was not seen. Such a pulse counts as "no-echo" on top of
    // "sent", so the sent count stays 3, and it adds nothing to the echo histograms.
    counts.recordEcho(edge, std::nullopt);
    counts.recordEcho(pulse(EngineEventKind::PreTriggerPulse, 0, 1'000), std::nullopt);
    // The counts alone do not bring the echo families into the text; the flag set next does.
    formats::RunFigures figures = someFigures(counts);
    figures.loopback = true;
    figures.echoMethod = "kernel";
    const std::string text = formats::metricsText(figures);
    for (const char* line :
         {"# TYPE ostrel_echo_offset_seconds histogram",
          "ostrel_pulses_total{port=\"ttyUSB0\",kind=\"edge\",result=\"sent\"} 3",
          "ostrel_pulses_total{port=\"ttyUSB0\",kind=\"edge\",result=\"no-echo\"} 1",
          "ostrel_pulses_total{port=\"ttyUSB0\",kind=\"pretrigger\",result=\"no-echo\"} 1",
          "ostrel_echo_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"late\",le=\"2e-06\"} 0",
          "ostrel_echo_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"late\",le=\"5e-06\"} 1",
          "ostrel_echo_offset_seconds_sum{port=\"ttyUSB0\",kind=\"edge\",side=\"late\"} 3e-06",
          "ostrel_echo_offset_seconds_bucket{port=\"ttyUSB0\",kind=\"edge\",side=\"early\",le=\"2e-06\"} 1",
          "ostrel_echo_offset_seconds_sum{port=\"ttyUSB0\",kind=\"edge\",side=\"early\"} 1.5e-06",
          "ostrel_echo_offset_seconds_count{port=\"ttyUSB0\",kind=\"pretrigger\",side=\"late\"} 0",
          "ostrel_echo_method{port=\"ttyUSB0\",method=\"kernel\"} 1"})
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    // No echo yet with the clock synchronized: no bound against UTC to give.
    EXPECT_EQ(text.find("ostrel_utc_bound_seconds"), std::string::npos) << text;

    // 1'500'000 + 3'000 ns, written in seconds as 0.001503. The bound is handed in ready made and
    // its family is written only when it is set.
    figures.utcBoundNs = 1'503'000;  // the clock's 1.5 ms and an echo of 3 µs
    const std::string bounded = formats::metricsText(figures);
    for (const char* line :
         {"# TYPE ostrel_utc_bound_seconds gauge", "ostrel_utc_bound_seconds{port=\"ttyUSB0\"} 0.001503"})
        EXPECT_TRUE(hasLine(bounded, line)) << line << "\n" << bounded;
    // Checks the fullest text of this test, with echoes, method and bound, against the format's
    // own tool.
    EXPECT_EQ(promtoolLint(bounded), "");
}

// A stopped run, an unknown clock and priority, a width on a slow schedule, and a port name that needs escaping.
// A run with a time message counts each message by its result; a run without
// one has no such family.
TEST(MetricsText, CountsTheTimeMessagesByResultWhenARunHasThem) {
    // Two sent, one late and one failed. The results that did not occur, skipped and
    // speed_refused, must still be written, as 0.
    status::PulseCounts counts;
    for (const message::MessageOutcome outcome : {message::MessageOutcome::Sent, message::MessageOutcome::Sent,
                                                  message::MessageOutcome::Late, message::MessageOutcome::WriteFailed})
        counts.recordMessage(outcome);
    formats::RunFigures figures = someFigures(counts);
    // Messages are already counted here, so it is the flag and not the counts that decides whether
    // the family is written.
    EXPECT_EQ(formats::metricsText(figures).find("ostrel_messages_total"), std::string::npos);
    figures.timeMessage = true;
    const std::string text = formats::metricsText(figures);
    const std::string port = "{port=\"" + figures.port + "\",";
    for (const std::string& line : std::vector<std::string>{
             "# TYPE ostrel_messages_total counter", "ostrel_messages_total" + port + "result=\"sent\"} 2",
             "ostrel_messages_total" + port + "result=\"late\"} 1",
             "ostrel_messages_total" + port + "result=\"skipped\"} 0",
             "ostrel_messages_total" + port + "result=\"failed\"} 1",
             "ostrel_messages_total" + port + "result=\"speed_refused\"} 0"})
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
}

TEST(MetricsText, SaysWhatIsNotKnownOrNotSoAndEscapesThePort) {
    status::PulseCounts counts;
    formats::RunFigures figures = someFigures(counts);
    figures.port = "/dev/serial/by-id/a\"b\\c";
    figures.running = false;
    // With no reading of the clock the synchronized gauge says 0, but the error bound is left out,
    // as any number would be a false claim.
    figures.clock.reset();
    figures.priority.reset();
    figures.portUp = false;
    // Brings in the width error family, which is written with a count of 0 before any pulse was
    // measured.
    figures.widthSet = true;
    // Durations are written in seconds: 5 minutes as 300, 100 ms as 0.1.
    figures.period = std::chrono::minutes{5};
    figures.width = std::chrono::milliseconds{100};
    const std::string text = formats::metricsText(figures);
    // In the text the quote becomes a backslash and a quote, and the backslash becomes two; this
    // literal doubles them once more for C++. It stops before the closing brace so that each
    // expected line can add it.
    const std::string port = "{port=\"/dev/serial/by-id/a\\\"b\\\\c\"";
    for (const std::string& line : std::vector<std::string>{
             "ostrel_running" + port + "} 0", "ostrel_clock_synchronized" + port + "} 0",
             "ostrel_port_up" + port + "} 0", "ostrel_realtime_priority" + port + "} 0",
             "# TYPE ostrel_pulse_width_error_seconds histogram",
             "ostrel_pulse_width_error_seconds_count" + port + "} 0", "ostrel_pulse_period_seconds" + port + "} 300",
             "ostrel_pulse_width_seconds" + port + "} 0.1"})
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    EXPECT_EQ(text.find("ostrel_clock_error_bound_seconds"), std::string::npos) << "the clock was not read";
    // A line break would end the sample in the middle of its label, so it is written as a
    // backslash and an n.
    EXPECT_EQ(formats::labelValue("a\nb"), "a\\nb");
}

// A run armed for a later start says so, so that no alert takes its wait for a silence.
TEST(MetricsText, SaysWhetherTheRunWaitsForItsFirstPulse) {
    status::PulseCounts counts;
    formats::RunFigures figures = someFigures(counts);
    // The gauge is written in both states, so a run that is not armed says 0 and does not leave
    // the line out.
    for (const bool armed : {false, true}) {
        figures.armed = armed;
        const std::string text = formats::metricsText(figures);
        EXPECT_TRUE(hasLine(text, "# TYPE ostrel_armed gauge")) << text;
        EXPECT_TRUE(hasLine(text, std::string("ostrel_armed{port=\"ttyUSB0\"} ") + (armed ? "1" : "0"))) << text;
    }
}

// The time is passed in with each call, so ten seconds go by without waiting.
TEST(MetricsPublisher, WritesAtOnceThenEveryTenSecondsAndSaysAFailureUntilAWriteSucceeds) {
    using namespace std::chrono_literals;
    FilesSeen files;
    run::MetricsPublisher publisher(files, "/run/m.prom", "1.5.0.0");
    status::PulseCounts counts;
    formats::RunFigures figures = someFigures(counts);
    const run::MetricsPublisher::Clock::time_point start{};
    publisher.publish(figures, start);
    // After 9.9 s nothing is due yet; at exactly 10 s, below, it is.
    publisher.publishIfDue(figures, start + 9900ms);
    EXPECT_EQ(files.published.size(), 1u);
    publisher.publishIfDue(figures, start + 10s);
    ASSERT_EQ(files.published.size(), 2u);
    // Checks only how the entry begins: the path, then the running gauge.
    EXPECT_EQ(files.published[1].rfind("/run/m.prom: ostrel_running{port=\"ttyUSB0\"} 1\n", 0), 0u);

    files.error = EACCES;
    // Due, tried and refused. The failed write leaves no entry, which is why the count below is 3
    // and not 4.
    publisher.publishIfDue(figures, start + 20s);
    EXPECT_EQ(publisher.failure(), "metrics file /run/m.prom not written: Permission denied");
    files.error = 0;
    figures.running = false;
    // Only 1 s after the last attempt, yet written: publish() does not wait for the interval, so
    // the last figures of a stopped run get out at once. Its success also clears the failure.
    publisher.publish(figures, start + 21s);
    EXPECT_EQ(publisher.failure(), std::nullopt);
    ASSERT_EQ(files.published.size(), 3u);
    EXPECT_EQ(files.published[2].rfind("/run/m.prom: ostrel_running{port=\"ttyUSB0\"} 0\n", 0), 0u);
}

TEST(MetricsPublisher, WritesNothingWithoutAPath) {
    FilesSeen files;
    run::MetricsPublisher publisher(files, "", "1.5.0.0");
    status::PulseCounts counts;
    // Both ways of writing are tried, as publish() would otherwise write on its very first call.
    publisher.publish(someFigures(counts));
    publisher.publishIfDue(someFigures(counts));
    EXPECT_FALSE(publisher.enabled());
    EXPECT_TRUE(files.published.empty());
}

}  // namespace
}  // namespace ostrel::test
