// The figures of a pulse log over a period: per kind of pulse the count and the
// nearest-rank percentiles of the lateness, and what went wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/UtcSample.h"
#include "report/PulseLogRows.h"

namespace ostrel::report {

struct KindFigures {
    std::int64_t count = 0;  // pulses sent: rows of the kind whose call did not fail
    // Nearest-rank percentiles and the maximum of the lateness as written (signed,
    // ns) over the pulses sent; empty when none was.
    std::optional<std::int64_t> p50Ns, p99Ns, p999Ns, maxNs;
    std::int64_t missed = 0;
};

struct PulseFigures {
    KindFigures edge;
    KindFigures preTrigger;
    std::int64_t held = 0;            // edges held back
    std::int64_t failed = 0;          // pulses whose call failed
    std::int64_t portLost = 0;        // times the port was lost
    std::int64_t entryRows = 0;       // pulses whose lateness is the call's entry
    std::int64_t completionRows = 0;  // ... its completion
    // The first and the last row of the period; empty when it has none.
    std::optional<os::UtcSample> from, to;
    std::int64_t skippedRows = 0;
    // The pulses seen on the wire through a loopback: the echoes' nearest-rank
    // percentiles and maximum after their targets (signed, ns), and the pulses not
    // seen; and over the pulses whose row gives one, the nearest-rank median and
    // the widest of their bounds against UTC (the kernel's error bound plus the echo's size).
    struct Echo {
        std::int64_t count = 0;
        std::optional<std::int64_t> p50Ns, p99Ns, maxNs;
        std::int64_t noEcho = 0;
        std::optional<std::int64_t> p50UtcBoundNs, maxUtcBoundNs;
    } echo;
};

// The rows of a period, oldest first, with the rows that could not be read.
struct PulsePeriod {
    std::vector<LogRow> rows;
    std::int64_t skippedRows = 0;
};

// Joins the day files' rows in time order and keeps those in [from, to).
PulsePeriod joinPeriod(const std::vector<LogRead>& days, const std::optional<os::UtcSample>& from,
                       const std::optional<os::UtcSample>& to);

PulseFigures pulseFigures(const PulsePeriod& period);

// The figures as one JSON object, for scripts.
std::string figuresJson(const PulseFigures& figures);

}  // namespace ostrel::report
