// Draws a pulse shape as two traces, RS-232 above TTL.
#include "ui/PulseWaveform.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace ostrel::ui {
namespace {

constexpr int kLabelWidth = 70;   // px left of the traces for the levels' names
constexpr int kTraceHeight = 34;  // px between the two levels of one trace
constexpr int kTraceGap = 30;     // px between the traces, where the width is marked
constexpr int kMargin = 12;
constexpr int kInstantPx = 2;   // an instant pulse is drawn this wide...
constexpr int kShortestPx = 6;  // ...and any other at least this wide
// The picture spans the second before the next one's pulse.
constexpr double kSpanMs = 1000.0;
constexpr double kEdgeAt = 0.2;  // the second's edge, as a fraction of the trace

const char* const kPlus = "+V";
const char* const kMinus = "\u2212V";
const char* const kZero = "0 V";
const char* const kHigh = "3.3/5 V";

}  // namespace

WaveLevels waveLevels(timing::PulseRest rest) {
    if (rest == timing::PulseRest::Asserted)
        return {kPlus, kMinus, kZero, kHigh, false};
    return {kMinus, kPlus, kHigh, kZero, true};
}

std::string waveDescription(const timing::PulseShape& shape) {
    const WaveLevels levels = waveLevels(shape.rest);
    const std::string lasting =
        shape.width.count() == 0 ? "for an instant" : "for " + std::to_string(shape.width.count()) + " ms";
    return std::string(timing::pulseLinesName(shape.lines)) + " on RS-232: rests at " + levels.rs232Rest + ", " +
           (levels.rs232EdgeRises ? "rises" : "falls") + " to " + levels.rs232Pulse + " at the second " + lasting +
           ". On TTL: rests at " + levels.ttlRest + ", " + (levels.rs232EdgeRises ? "falls" : "rises") + " to " +
           levels.ttlPulse + " at the second " + lasting + ".";
}

PulseWaveform::PulseWaveform(QWidget* parent) : QWidget(parent) { setShape({}); }

void PulseWaveform::setShape(const timing::PulseShape& shape) {
    shape_ = shape;
    const QString description = QString::fromStdString(waveDescription(shape));
    setToolTip(description);
    setAccessibleDescription(description);
    update();
}

QSize PulseWaveform::sizeHint() const {
    return {kLabelWidth + 300 + 2 * kMargin, 2 * kTraceHeight + kTraceGap + 2 * kMargin + 14};
}

void PulseWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const WaveLevels levels = waveLevels(shape_.rest);
    const int left = kMargin + kLabelWidth;
    const int right = width() - kMargin;
    const int edgeX = left + static_cast<int>((right - left) * kEdgeAt);
    const double pxPerMs = (right - left) / kSpanMs;
    const int widthPx = shape_.width.count() == 0
                            ? kInstantPx
                            : std::max(kShortestPx, static_cast<int>(shape_.width.count() * pxPerMs));
    const int endX = std::min(edgeX + widthPx, right);

    // One trace: `restHigh` says whether the rest level is drawn above the pulse level.
    const auto trace = [&](int top, bool restHigh, const char* name, const char* upper, const char* lower) {
        const int high = top, low = top + kTraceHeight;
        const int rest = restHigh ? high : low, pulse = restHigh ? low : high;
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRect(kMargin, top - 2, kLabelWidth, 14), Qt::AlignLeft, QString::fromUtf8(name));
        painter.drawText(QRect(kMargin, high - 7, kLabelWidth - 6, 14), Qt::AlignRight, QString::fromUtf8(upper));
        painter.drawText(QRect(kMargin, low - 7, kLabelWidth - 6, 14), Qt::AlignRight, QString::fromUtf8(lower));
        QPainterPath path(QPointF(left, rest));
        path.lineTo(edgeX, rest);
        path.lineTo(edgeX, pulse);
        path.lineTo(endX, pulse);
        path.lineTo(endX, rest);
        path.lineTo(right, rest);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(path);
    };
    const int rsTop = kMargin + 4;
    const int ttlTop = rsTop + kTraceHeight + kTraceGap;
    // RS-232: +V drawn above; TTL: the high voltage above.
    trace(rsTop, !levels.rs232EdgeRises, "RS-232", kPlus, kMinus);
    trace(ttlTop, levels.rs232EdgeRises, "TTL", kHigh, kZero);

    // The second's edge through both traces, and the width between them.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
    painter.drawLine(edgeX, rsTop - 4, edgeX, ttlTop + kTraceHeight + 4);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(edgeX - 60, ttlTop + kTraceHeight + 4, 120, 14), Qt::AlignHCenter, tr("the second"));
    const int markY = rsTop + kTraceHeight + kTraceGap / 2;
    const QString widthText =
        shape_.width.count() == 0 ? tr("instant") : QStringLiteral("%1 ms").arg(shape_.width.count());
    if (endX - edgeX >= kShortestPx)
        painter.drawLine(edgeX, markY, endX, markY);
    painter.drawText(QRect(endX + 4, markY - 7, 120, 14), Qt::AlignLeft, widthText);
}

}  // namespace ostrel::ui
