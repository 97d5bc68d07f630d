// The time chart's marks gathered into the plot's pixels: however many rows a
// period holds, what is drawn is bounded by the pixels it is drawn on. Marks
// that land in one cell look like one; marks stacked in one column of cells are
// one run; port losses whose hatching meets are one band.
#pragma once

#include <array>
#include <vector>

#include <QPointF>

#include "report/PulseFigures.h"
#include "report/ReportLayout.h"

namespace ostrel::report {

// Edge or pre-trigger, lateness of the call's completion (filled) or its entry
// (hollow); and with a loopback a pulse's echo, when it came back on the wire.
enum class Mark { EdgeCompletion, EdgeEntry, PreTriggerCompletion, PreTriggerEntry, Echo };
inline constexpr int kMarkKinds = 5;

// A column of marks of one kind: one mark where top == bottom.
struct MarkRun {
    double x;
    double top;
    double bottom;
};

// From `from` to `to` across the plot, in px.
struct Stretch {
    double from;
    double to;
};

struct ChartMarks {
    std::array<std::vector<MarkRun>, kMarkKinds> pulses;  // indexed by Mark
    // Across the strip's rows, one a cell each; no-echo: pulses sent that a loopback did not see.
    std::vector<double> missedX, failedX, heldX, noEchoX;
    // Hatched: from a loss of the port to its return, or the end of the period.
    std::vector<Stretch> portLost;
    // The lines at the losses and at the returns; lines a pixel apart make one stretch.
    std::vector<Stretch> lossLines, backLines;
};

// The side of a cell, in px: about a mark's radius, so that marks in one cell look like one.
inline constexpr double kMarkCellPx = 2;

// Gathers the rows of `period` (in time order) as the chart over `span` draws them in `layout`.
ChartMarks chartMarks(const PulsePeriod& period, const ReportSpan& span, const ReportLayout& layout);

}  // namespace ostrel::report
