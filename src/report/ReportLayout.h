// Where each part of the pulse log's picture goes, and where a pulse lands on
// its time chart: shared by the drawing and by whoever checks it.
#pragma once

#include <cstdint>

#include <QRectF>
#include <QSizeF>

#include "os/UtcSample.h"

namespace ostrel::report {

// The period a picture covers: [start, end).
struct ReportSpan {
    os::UtcSample start;
    os::UtcSample end;
};

struct ReportLayout {
    QRectF header;
    // The strip above the time chart: one row each for misses, failed calls and held edges.
    QRectF missedRow, failedRow, heldRow;
    QRectF timePlot;  // lateness over time, log scale
    QRectF legend;
    QRectF edgeHistogram, preTriggerHistogram;
};

// The smallest PNG the report writes, and the size the command line draws.
inline constexpr int kReportWidthPx = 1600;
inline constexpr int kReportHeightPx = 900;

ReportLayout reportLayout(const QSizeF& size);

// The horizontal place of `at` in `plot` over `span`.
double timeX(const os::UtcSample& at, const ReportSpan& span, const QRectF& plot);
// The vertical place of a lateness's magnitude on the log scale (0.1 µs at the
// bottom, 50 ms at the top, as the window's chart).
double latenessY(std::int64_t latenessNs, const QRectF& plot);

}  // namespace ostrel::report
