// The picture's layout: a header, the time chart with its strip of trouble above
// and its legend at the right, and one histogram per kind of pulse below. Every
// text's room is a line of its face; the charts share what is left.
#include "report/ReportLayout.h"

#include <algorithm>

#include <QFontMetricsF>

#include "report/CountableTime.h"
#include "status/LatenessScale.h"

namespace ostrel::report {
namespace {

QFont face(double pixels, bool bold = false) {
    QFont font;
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

constexpr int kHeaderBodyLines = 6;  // host and files, one line per kind, two of counts, the echoes'

}  // namespace

ReportLayout reportLayout(const QSizeF& size) {
    const double w = size.width();
    const double h = size.height();
    ReportLayout layout;
    layout.titleFont = face(std::max(14.0, h * 0.028), true);
    layout.bodyFont = face(std::max(11.0, h * 0.0165));
    layout.axisFont = face(std::max(10.0, h / 70));
    const QFontMetricsF axis(layout.axisFont);
    const double line = lineStep(layout.axisFont);
    const double margin = std::max(12.0, w * 0.01);
    // The lateness labels and the axis' title turned upright beside them.
    const double axisLeft = axis.horizontalAdvance(QStringLiteral("-100 µs")) + 12 + line + 6;
    const double legendWidth = std::clamp(w * 0.16, 170.0, 260.0);
    // The histograms' last label is centred on their right edge.
    const double rightRoom = axis.horizontalAdvance(QStringLiteral("+50 ms")) / 2;

    layout.header = QRectF(margin, margin, w - 2 * margin,
                           lineStep(layout.titleFont) + lineStep(layout.bodyFont) * (kHeaderBodyLines + 0.3));
    const double rowHeight = std::max(line, h * 0.018);
    const double stripTop = layout.header.bottom() + line * 0.5;
    const double plotLeft = margin + axisLeft;
    const double plotRight = w - margin - legendWidth - margin;
    layout.missedRow = QRectF(plotLeft, stripTop, plotRight - plotLeft, rowHeight);
    layout.failedRow = layout.missedRow.translated(0, rowHeight);
    layout.heldRow = layout.failedRow.translated(0, rowHeight);
    layout.noEchoRow = layout.heldRow.translated(0, rowHeight);
    const double plotTop = layout.noEchoRow.bottom() + 6;
    // Below the time chart: its ticks' labels and its title; above each histogram its
    // title, below it its labels and title; and the margin.
    const double timeAxis = 8 + 2 * line + 4;
    const double histogramTitle = line + 6;
    const double histogramAxis = 6 + 2 * line + 4;
    const double charts = h - plotTop - timeAxis - line - histogramTitle - histogramAxis - margin;
    const double plotHeight = std::max(40.0, charts * 0.6);
    layout.timePlot = QRectF(plotLeft, plotTop, plotRight - plotLeft, plotHeight);
    layout.legend = QRectF(plotRight + margin, stripTop, legendWidth, layout.timePlot.bottom() - stripTop);
    const double histogramTop = layout.timePlot.bottom() + timeAxis + line + histogramTitle;
    const double histogramHeight = std::max(30.0, h - margin - histogramAxis - histogramTop);
    const double gap = axisLeft;
    const double histogramWidth = (w - margin - rightRoom - plotLeft - gap) / 2;
    layout.edgeHistogram = QRectF(plotLeft, histogramTop, histogramWidth, histogramHeight);
    layout.preTriggerHistogram = layout.edgeHistogram.translated(histogramWidth + gap, 0);
    return layout;
}

double lineStep(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::max(metrics.lineSpacing(), metrics.height());
}

double timeX(const os::UtcSample& at, const ReportSpan& span, const QRectF& plot) {
    const double length = secondsBetween(span.start, span.end);
    const double offset = secondsBetween(span.start, at);
    return plot.left() + (length > 0 ? std::clamp(offset / length, 0.0, 1.0) : 0.0) * plot.width();
}

double latenessY(std::int64_t latenessNs, const QRectF& plot) {
    return plot.bottom() - status::signedLatenessLevel(latenessNs) * plot.height();
}

double latenessX(std::int64_t latenessNs, const QRectF& plot) {
    return plot.left() + status::signedLatenessLevel(latenessNs) * plot.width();
}

}  // namespace ostrel::report
