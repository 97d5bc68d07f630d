// Writes the exposition format: one family after the other, each opened by its HELP and TYPE.
#include "formats/MetricsText.h"

#include <charconv>

namespace ostrel::formats {
namespace {

// The exposition's units are seconds, so the kernel's microsecond error bound is scaled by this
// before it is written: 1500 becomes 0.0015.
constexpr double kSecondsPerMicrosecond = 1e-6;
constexpr double kSecondsPerBoundNs = 1e-9;  // the bound is kept in ns

// A two-way choice: a kind added to the enum would be exported as "pretrigger" until it gets a
// branch of its own.
const char* kindLabel(status::PulseKind kind) { return kind == status::PulseKind::Edge ? "edge" : "pretrigger"; }

// The switch has no default, so a compiler that checks enum switches can point out an outcome
// without a label. Values outside the enumerators fall through to "unknown". The strings identify
// the exported series: changing one ends the old series and starts another.
const char* messageLabel(message::MessageOutcome outcome) {
    switch (outcome) {
        case message::MessageOutcome::Sent:
            return "sent";
        case message::MessageOutcome::Late:
            return "late";
        case message::MessageOutcome::Skipped:
            return "skipped";
        case message::MessageOutcome::WriteFailed:
            return "failed";
        case message::MessageOutcome::SpeedRefused:
            return "speed_refused";
    }
    return "unknown";
}

// Covers the results a pulse is counted under. "no-echo" is not among them: metricsText writes
// that label itself, from a separate count.
const char* resultLabel(status::PulseResult result) {
    switch (result) {
        case status::PulseResult::Sent:
            return "sent";
        case status::PulseResult::Missed:
            return "missed";
        case status::PulseResult::Failed:
            return "failed";
        case status::PulseResult::Held:
            return "held";
    }
    return "unknown";
}

// The shortest text that reads back as the same double, in printf's %g form
// ("0.0001", "1e-05"), as Prometheus' own clients write bucket bounds.
std::string number(double value) {
    // The longest shortest-form double, such as -2.2250738585072014e-308, takes 24 characters, so
    // 32 always hold it.
    char text[32];
    // to_chars ignores the locale, so the decimal point stays a point. It writes no terminating
    // zero, which is why the string is built from the two pointers.
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    return error == std::errc() ? std::string(text, end) : std::string("NaN");
}

// Collects the whole exposition in one string, in call order. The format wants a family's samples
// together under its header, so call family() first, then its samples, before opening the next
// family, and take() last.
class Exposition {
public:
    // The port label is escaped and built once, because each sample repeats it.
    explicit Exposition(const std::string& port) : portLabel_("port=\"" + labelValue(port) + "\"") {}

    // The help text is written as given, without escaping, so it must be a single line and hold no
    // backslash.
    void family(const char* name, const char* type, const char* help) {
        text_ += std::string("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
    }

    // One sample: `labels` ("kind=\"edge\"", or "") go after the port's.
    void sample(const std::string& name, const std::string& labels, const std::string& value) {
        // Labels are inserted unescaped: whoever builds them escapes the values. With port
        // /dev/ttyS0, the name ostrel_running, no labels and the value 1 this gives:
        // ostrel_running{port="/dev/ttyS0"} 1
        text_ += name + '{' + portLabel_ + (labels.empty() ? "" : ",") + labels + "} " + value + '\n';
    }
    // Counts are written as integers, not through number(), so they stay exact above 2^53 and
    // never take an exponent.
    void sample(const std::string& name, const std::string& labels, std::uint64_t value) {
        sample(name, labels, std::to_string(value));
    }

    // Each count is written as it stands, while the format reads a bucket as everything at or
    // below its bound. The counts must therefore be cumulative already, and each needs a bound at
    // the same index.
    void histogram(const std::string& name, const std::string& labels, const status::Histogram& histogram) {
        const std::string prefix = labels.empty() ? "" : labels + ",";
        for (std::size_t i = 0; i < histogram.counts.size(); ++i)
            sample(name + "_bucket", prefix + "le=\"" + number(status::kPulseBucketBoundsSeconds[i]) + '"',
                   histogram.counts[i]);
        // The +Inf bucket must equal the _count sample, so both use histogram.count. An
        // observation beyond the last bound shows up only here and in the sum.
        sample(name + "_bucket", prefix + "le=\"+Inf\"", histogram.count);
        sample(name + "_sum", labels, number(histogram.sumSeconds));
        sample(name + "_count", labels, histogram.count);
    }

    // Moves the text out, so the object is finished after this call.
    std::string take() { return std::move(text_); }

private:
    std::string portLabel_;
    std::string text_;
};

std::string kindLabels(status::PulseKind kind) { return std::string("kind=\"") + kindLabel(kind) + '"'; }

}  // namespace

// Escapes the three characters the format reserves inside a quoted label value. One pass over the
// input keeps the added backslashes from being escaped again: a"b becomes a\"b.
std::string labelValue(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '"')
            escaped += "\\\"";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    return escaped;
}

std::string metricsText(const RunFigures& figures) {
    // Stands in when the figures carry no counts, so the pulse families are still written. Being
    // static, it outlives the reference bound to it below.
    static const status::PulseCounts kNone;
    const status::PulseCounts& pulses = figures.pulses != nullptr ? *figures.pulses : kNone;
    Exposition out(figures.port);

    // Echo series appear when a loopback is set or echoes have already been paired, so recorded
    // echoes are not dropped when the setting is off.
    const bool echoes = figures.loopback || pulses.echoesPaired();
    out.family("ostrel_pulses_total", "counter",
               echoes ? "Pulses aimed at, by kind (edge, pretrigger) and what became of them; no-echo: sent, and "
                        "counted as sent too, but not seen back on the loopback within its window."
                      : "Pulses aimed at, by kind (edge, pretrigger) and what became of them.");
    // Every combination is written even at zero, so a series exists before its first event: two
    // kinds by four results make 8 samples, or 10 with the no-echo ones.
    for (const status::PulseKind kind : {status::PulseKind::Edge, status::PulseKind::PreTrigger}) {
        for (const status::PulseResult result : {status::PulseResult::Sent, status::PulseResult::Missed,
                                                 status::PulseResult::Failed, status::PulseResult::Held})
            out.sample("ostrel_pulses_total", kindLabels(kind) + ",result=\"" + resultLabel(result) + '"',
                       pulses.pulses(kind, result));
        // These pulses are in "sent" as well, so adding up all results counts them twice: 100 sent
        // with 3 unseen sum to 103.
        if (echoes)
            out.sample("ostrel_pulses_total", kindLabels(kind) + ",result=\"no-echo\"", pulses.noEcho(kind));
    }
    out.family("ostrel_pulse_offset_seconds", "histogram",
               "How far from its target each pulse sent left, early or late (side): the DTR call's completion, or "
               "its entry with port-delay compensation off. Summed over both sides: the absolute offset.");
    for (const status::PulseKind kind : {status::PulseKind::Edge, status::PulseKind::PreTrigger}) {
        for (const status::PulseSide side : {status::PulseSide::Early, status::PulseSide::Late})
            out.histogram("ostrel_pulse_offset_seconds",
                          kindLabels(kind) + ",side=\"" + (side == status::PulseSide::Early ? "early" : "late") + '"',
                          pulses.offset(kind, side));
    }
    if (echoes) {
        out.family("ostrel_echo_offset_seconds", "histogram",
                   "How far from its target each pulse came back on the loopback's input, early or late (side): "
                   "an upper bound of the edge's lateness, the input's interrupt latency in it.");
        for (const status::PulseKind kind : {status::PulseKind::Edge, status::PulseKind::PreTrigger}) {
            for (const status::PulseSide side : {status::PulseSide::Early, status::PulseSide::Late})
                out.histogram(
                    "ostrel_echo_offset_seconds",
                    kindLabels(kind) + ",side=\"" + (side == status::PulseSide::Early ? "early" : "late") + '"',
                    pulses.echoOffset(kind, side));
        }
        out.family("ostrel_echo_method", "gauge",
                   "How the echo is timed, as a label (kernel: the PPS line discipline; wait: the modem-line wait at "
                   "the wake-up, coarser; none: not read); always 1.");
        out.sample("ostrel_echo_method", "method=\"" + figures.echoMethod + '"', "1");
    }
    // Tests whether a bound is present, not its value: a bound of 0 ns is still written, and
    // without one the family is left out.
    if (figures.utcBoundNs) {
        out.family("ostrel_utc_bound_seconds", "gauge",
                   "How far the last pulse seen on the loopback can be from UTC: the kernel's maximum error of the "
                   "clock plus the echo's offset, itself an upper bound of the edge's lateness.");
        out.sample("ostrel_utc_bound_seconds", "",
                   number(static_cast<double>(*figures.utcBoundNs) * kSecondsPerBoundNs));
    }
    // Errors already recorded keep the histogram in the output even when no width is set.
    if (figures.widthSet || pulses.widthError().count > 0) {
        out.family("ostrel_pulse_width_error_seconds", "histogram",
                   "How far the width each pulse sent had was from the width set.");
        out.histogram("ostrel_pulse_width_error_seconds", "", pulses.widthError());
    }

    if (figures.timeMessage) {
        out.family("ostrel_messages_total", "counter",
                   "Time messages after the pulses, by what became of them: sent at their delay, late (begun more "
                   "than a character time after it), skipped, failed, or not written at the port's speed.");
        // The index is cast straight to the enum, so the outcomes must be numbered from 0 without
        // gaps and kMessageOutcomes must match their number.
        for (std::size_t outcome = 0; outcome < status::kMessageOutcomes; ++outcome) {
            const auto result = static_cast<message::MessageOutcome>(outcome);
            out.sample("ostrel_messages_total", std::string("result=\"") + messageLabel(result) + '"',
                       pulses.messages(result));
        }
    }

    out.family("ostrel_pulse_period_seconds", "gauge", "The schedule's period: one pulse leaves each period.");
    // The conversion to a double duration keeps fractions of a second: 1500 ms gives 1.5, not 1.
    out.sample("ostrel_pulse_period_seconds", "", number(std::chrono::duration<double>(figures.period).count()));
    out.family("ostrel_pulse_width_seconds", "gauge", "The pulse width set; 0 for the instant pulse.");
    out.sample("ostrel_pulse_width_seconds", "", number(std::chrono::duration<double>(figures.width).count()));

    out.family("ostrel_running", "gauge", "1 while the run pulses; 0 in the file left when it stopped.");
    out.sample("ostrel_running", "", figures.running ? "1" : "0");
    out.family("ostrel_armed", "gauge", "1 while the run waits for its first pulse, armed for a later start.");
    out.sample("ostrel_armed", "", figures.armed ? "1" : "0");
    // With no clock reading this is false, so a 0 means either unsynchronized or unknown.
    const bool synchronized = figures.clock && !figures.clock->unsynchronized;
    out.family("ostrel_clock_synchronized", "gauge", "1 when the kernel says the system clock is synchronized.");
    out.sample("ostrel_clock_synchronized", "", synchronized ? "1" : "0");
    // Left out without a reading, since a 0 here would claim a clock without error.
    if (figures.clock) {
        out.family("ostrel_clock_error_bound_seconds", "gauge",
                   "The kernel's maximum error estimate of the system clock.");
        out.sample("ostrel_clock_error_bound_seconds", "",
                   number(static_cast<double>(figures.clock->maxErrorUs) * kSecondsPerMicrosecond));
    }
    out.family("ostrel_port_up", "gauge", "1 while the run drives its port; 0 when lost, not opened or none.");
    out.sample("ostrel_port_up", "", figures.portUp ? "1" : "0");
    // Without a priority grant on record the gauge reads 0, as it does for a grant of another
    // kind.
    const bool realTime = figures.priority && figures.priority->kind == os::PriorityGrant::Kind::RealTime;
    out.family("ostrel_realtime_priority", "gauge", "1 when the pulse thread runs at real-time priority.");
    out.sample("ostrel_realtime_priority", "", realTime ? "1" : "0");
    out.family("ostrel_sound_played_total", "counter", "Ticks and beeps written to the sound device.");
    out.sample("ostrel_sound_played_total", "", figures.sound.played);
    out.family("ostrel_sound_lost_total", "counter", "Ticks and beeps the sound device would not take.");
    out.sample("ostrel_sound_lost_total", "", figures.sound.lost);
    out.family("ostrel_start_time_seconds", "gauge", "When the run started, in seconds since the Unix epoch.");
    // to_string writes plain decimal digits, where number() may choose an exponent for a value
    // this large.
    out.sample("ostrel_start_time_seconds", "", std::to_string(figures.startTimeSeconds));
    out.family("ostrel_build_info", "gauge", "The program's version, as a label; always 1.");
    // The version travels as a label because a sample's value can only be a number. It is free
    // text, hence the escaping.
    out.sample("ostrel_build_info", "version=\"" + labelValue(figures.version) + '"', "1");
    return out.take();
}

}  // namespace ostrel::formats
