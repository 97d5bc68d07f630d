// Draws a pulse shape as two traces, RS-232 above TTL.
#include "ui/PulseWaveform.h"

#include <algorithm>
#include <tuple>

#include <QPainter>
#include <QPainterPath>

namespace ostrel::ui {
namespace {

constexpr int kLabelGap = 8;      // px between the levels' names and the traces
constexpr int kTextGap = 4;       // px between a text and the line it names
constexpr int kTraceHeight = 34;  // px between the two levels of one trace, at least
constexpr int kTraceGap = 30;     // px between the traces, where the width is marked, at least
constexpr int kTraceMinimumWidth = 240;
constexpr int kTracePreferredWidth = 300;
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

WaveLayout waveLayout(const timing::PulseShape& shape, const QFontMetrics& metrics, QSize size) {
    WaveLayout layout;
    const int textHeight = metrics.height();
    const auto advance = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    // A trace's name and its upper level share a row; the lower level sits alone.
    const int labelWidth = std::max({advance("RS-232") + advance(kPlus), advance("TTL") + advance(kHigh),
                                     advance(kMinus), advance(kZero)}) +
                           kLabelGap;
    layout.traceHeight = std::max(kTraceHeight, 2 * textHeight);
    const int traceGap = std::max(kTraceGap, 3 * textHeight);
    layout.left = kMargin + labelWidth;
    layout.right = std::max(layout.left + kShortestPx, size.width() - kMargin);
    layout.rsTop = kMargin + textHeight / 2 + 1;
    layout.ttlTop = layout.rsTop + layout.traceHeight + traceGap;
    layout.edgeX = layout.left + static_cast<int>((layout.right - layout.left) * kEdgeAt);
    const double pxPerMs = (layout.right - layout.left) / kSpanMs;
    const int widthPx =
        shape.width.count() == 0 ? kInstantPx : std::max(kShortestPx, static_cast<int>(shape.width.count() * pxPerMs));
    layout.endX = std::min(layout.edgeX + widthPx, layout.right);
    layout.markY = layout.rsTop + layout.traceHeight + traceGap / 2;

    const auto add = [&](const QString& text, QRect rect, int flags) { layout.texts.push_back({text, rect, flags}); };
    const auto levelRect = [&](int y) {
        return QRect(kMargin, y - textHeight / 2, labelWidth - kLabelGap, textHeight);
    };
    for (const auto& [top, name, upper, lower] :
         {std::tuple{layout.rsTop, "RS-232", kPlus, kMinus}, std::tuple{layout.ttlTop, "TTL", kHigh, kZero}}) {
        add(QString::fromUtf8(name), levelRect(top), Qt::AlignLeft | Qt::AlignVCenter);
        add(QString::fromUtf8(upper), levelRect(top), Qt::AlignRight | Qt::AlignVCenter);
        add(QString::fromUtf8(lower), levelRect(top + layout.traceHeight), Qt::AlignRight | Qt::AlignVCenter);
    }
    const QString second = PulseWaveform::tr("the second");
    const int secondWidth = metrics.horizontalAdvance(second);
    const int secondLeft = std::clamp(layout.edgeX - secondWidth / 2, layout.left, layout.right - secondWidth);
    add(second, QRect(secondLeft, layout.ttlTop + layout.traceHeight + kTextGap, secondWidth, textHeight),
        Qt::AlignLeft);

    // The width's figure right of the pulse where it fits, else above the mark, ending at the pulse's end.
    const QString widthText =
        shape.width.count() == 0 ? PulseWaveform::tr("instant") : QStringLiteral("%1 ms").arg(shape.width.count());
    const int figureWidth = metrics.horizontalAdvance(widthText);
    const bool fitsRight = layout.endX + kTextGap + figureWidth <= layout.right;
    const QRect figure = fitsRight
                             ? QRect(layout.endX + kTextGap, layout.markY - textHeight / 2, figureWidth, textHeight)
                             : QRect(std::max(layout.left, layout.endX - figureWidth),
                                     layout.markY - textHeight - kTextGap, figureWidth, textHeight);
    add(widthText, figure, Qt::AlignLeft | Qt::AlignVCenter);
    return layout;
}

QSize waveMinimumSize(const QFontMetrics& metrics) {
    const WaveLayout layout = waveLayout({}, metrics, {0, 0});
    const int textHeight = metrics.height();
    return {layout.left + kTraceMinimumWidth + kMargin,
            layout.ttlTop + layout.traceHeight + kTextGap + textHeight + kMargin};
}

PulseWaveform::PulseWaveform(QWidget* parent) : QWidget(parent) {
    setShape({});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PulseWaveform::setShape(const timing::PulseShape& shape) {
    shape_ = shape;
    const QString description = QString::fromStdString(waveDescription(shape));
    setToolTip(description);
    setAccessibleDescription(description);
    update();
}

QSize PulseWaveform::minimumSizeHint() const { return waveMinimumSize(fontMetrics()); }

QSize PulseWaveform::sizeHint() const {
    const QSize least = minimumSizeHint();
    return {least.width() + kTracePreferredWidth - kTraceMinimumWidth, least.height()};
}

std::vector<WaveLayout::Text> PulseWaveform::texts() const { return waveLayout(shape_, fontMetrics(), size()).texts; }

void PulseWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const WaveLevels levels = waveLevels(shape_.rest);
    const WaveLayout layout = waveLayout(shape_, fontMetrics(), size());

    // One trace: `restHigh` says whether the rest level is drawn above the pulse level.
    const auto trace = [&](int top, bool restHigh) {
        const int high = top, low = top + layout.traceHeight;
        const int rest = restHigh ? high : low, pulse = restHigh ? low : high;
        QPainterPath path(QPointF(layout.left, rest));
        path.lineTo(layout.edgeX, rest);
        path.lineTo(layout.edgeX, pulse);
        path.lineTo(layout.endX, pulse);
        path.lineTo(layout.endX, rest);
        path.lineTo(layout.right, rest);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(path);
    };
    // RS-232: +V drawn above; TTL: the high voltage above.
    trace(layout.rsTop, !levels.rs232EdgeRises);
    trace(layout.ttlTop, levels.rs232EdgeRises);

    // The second's edge through both traces, and the width between them.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
    painter.drawLine(layout.edgeX, layout.rsTop - kTextGap, layout.edgeX,
                     layout.ttlTop + layout.traceHeight + kTextGap);
    painter.setPen(palette().color(QPalette::WindowText));
    if (layout.endX - layout.edgeX >= kShortestPx)
        painter.drawLine(layout.edgeX, layout.markY, layout.endX, layout.markY);
    for (const WaveLayout::Text& text : layout.texts)
        painter.drawText(text.rect, text.flags, text.text);
}

}  // namespace ostrel::ui
