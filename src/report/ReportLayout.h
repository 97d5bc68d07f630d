// Where each part of the pulse log's picture goes, its faces, and where a pulse
// lands on its time chart: shared by the drawing and by whoever checks it. The
// parts are placed from the faces' line heights, so that the texts fit at any
// size the picture is drawn at, the window's as the PNG's.
#pragma once

#include <cstdint>

#include <QFont>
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
    QFont titleFont, bodyFont, axisFont;  // the header's first line, its others, the charts'
    QRectF header;
    // The strip above the time chart: one row each for misses, failed calls, held
    // edges and pulses a loopback did not see.
    QRectF missedRow, failedRow, heldRow, noEchoRow;
    QRectF timePlot;  // lateness over time, signed log scale
    QRectF legend;
    QRectF edgeHistogram, preTriggerHistogram;
};

// The smallest PNG the report writes, and the size the command line draws.
inline constexpr int kReportWidthPx = 1600;
inline constexpr int kReportHeightPx = 900;

ReportLayout reportLayout(const QSizeF& size);

// The height of a line of text in `font`: its line spacing, or its height where
// the face's leading is negative, so that lines set one per step never meet.
double lineStep(const QFont& font);

// The horizontal place of `at` in `plot` over `span`.
double timeX(const os::UtcSample& at, const ReportSpan& span, const QRectF& plot);
// The vertical place of a lateness on the signed log scale (status/LatenessScale):
// late above the middle, early below, 50 ms either way at the top and the bottom.
double latenessY(std::int64_t latenessNs, const QRectF& plot);
// Its horizontal place on a histogram: early at the left, late at the right.
double latenessX(std::int64_t latenessNs, const QRectF& plot);

}  // namespace ostrel::report
