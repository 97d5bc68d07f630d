// The picture's layout: a header, the time chart with its strip of trouble above
// and its legend at the right, and one histogram per kind of pulse below.
#include "report/ReportLayout.h"

#include <algorithm>
#include <limits>

#include "report/CountableTime.h"
#include "status/PulseMinute.h"

namespace ostrel::report {

ReportLayout reportLayout(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    const double margin = std::max(12.0, w * 0.01);
    const double axisLeft = 90;  // room for the lateness labels
    const double legendWidth = std::clamp(w * 0.16, 170.0, 260.0);
    ReportLayout layout;
    layout.header = QRectF(margin, margin, w - 2 * margin, h * 0.14);
    const double rowHeight = std::max(12.0, h * 0.018);
    const double stripTop = layout.header.bottom() + h * 0.02;
    const double plotLeft = margin + axisLeft;
    const double plotRight = w - margin - legendWidth - margin;
    layout.missedRow = QRectF(plotLeft, stripTop, plotRight - plotLeft, rowHeight);
    layout.failedRow = layout.missedRow.translated(0, rowHeight);
    layout.heldRow = layout.failedRow.translated(0, rowHeight);
    const double plotBottom = h * 0.64;
    layout.timePlot =
        QRectF(plotLeft, layout.heldRow.bottom() + 6, plotRight - plotLeft, plotBottom - layout.heldRow.bottom() - 6);
    layout.legend = QRectF(plotRight + margin, stripTop, legendWidth, plotBottom - stripTop);
    const double histogramTop = plotBottom + h * 0.10;
    const double histogramBottom = h - margin - 40;  // room for the axis labels
    const double gap = axisLeft;
    const double histogramWidth = (w - 2 * margin - axisLeft - gap) / 2;
    layout.edgeHistogram = QRectF(plotLeft, histogramTop, histogramWidth, histogramBottom - histogramTop);
    layout.preTriggerHistogram = layout.edgeHistogram.translated(histogramWidth + gap, 0);
    return layout;
}

double timeX(const os::UtcSample& at, const ReportSpan& span, const QRectF& plot) {
    const double length = secondsBetween(span.start, span.end);
    const double offset = secondsBetween(span.start, at);
    return plot.left() + (length > 0 ? std::clamp(offset / length, 0.0, 1.0) : 0.0) * plot.width();
}

double latenessY(std::int64_t latenessNs, const QRectF& plot) {
    // The scale's own magnitude would overflow at the type's least value, far off the scale anyway.
    const std::int64_t onScale = std::max(latenessNs, -std::numeric_limits<std::int64_t>::max());
    return plot.bottom() - status::latenessLevel(onScale) * plot.height();
}

}  // namespace ostrel::report
