// Draws two periods of a pulse train as two traces, RS-232 above TTL.
#include "ui/PulseWaveform.h"

#include <algorithm>
#include <tuple>
#include <utility>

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
constexpr int kInstantPx = 2;              // an instant pulse is drawn this wide...
constexpr int kShortestPx = 6;             // ...and any other at least this wide
constexpr int kShortestOffsetPx = 4;       // an offset too small to see is drawn this far from its place
constexpr int kBreakPx = 4;                // half the height of the break in a period drawn shorter than it is
constexpr int kPreTriggerShadeAlpha = 70;  // of 255: the pre-trigger's pulses are shaded this much
// A period is drawn at most this long: longer ones get a break.
constexpr std::chrono::milliseconds kLongestDrawnPeriod{1000};

const char* const kPlus = "+V";
const char* const kMinus = "\u2212V";
const char* const kZero = "0 V";
const char* const kHigh = "3.3/5 V";

// "every 100 ms", "every second", "every minute": the period as the status says it.
std::string periodWords(std::chrono::milliseconds period) {
    pulse::PulseSchedule alone;
    alone.period = period;
    const std::string words = pulse::scheduleWords(alone);
    return words.empty() ? "every second" : words;
}

// "−1.5 ms", "+250 µs": the offset as the status says it.
std::string offsetFigure(std::chrono::microseconds offset) {
    pulse::PulseSchedule alone;
    alone.offset = offset;
    const std::string words = pulse::scheduleWords(alone);
    return words.substr(words.find(", ") + 2);
}

// A text `width` wide centred on `x`, kept within the traces' span.
QRect centredOn(int x, int width, int top, int height, const WaveLayout& layout) {
    return {std::clamp(x - width / 2, layout.left, std::max(layout.left, layout.right - width)), top, width, height};
}

}  // namespace

WaveLevels waveLevels(pulse::PulseRest rest) {
    if (rest == pulse::PulseRest::Asserted)
        return {kPlus, kMinus, kZero, kHigh, false};
    return {kMinus, kPlus, kHigh, kZero, true};
}

std::string waveDescription(const WaveChoice& choice) {
    const pulse::PulseShape& shape = choice.shape;
    const WaveLevels levels = waveLevels(shape.rest);
    const std::string lasting =
        shape.width.count() == 0 ? "for an instant" : "for " + std::to_string(shape.width.count()) + " ms";
    std::string text = std::string(pulse::pulseLinesName(shape.lines)) + " on RS-232: rests at " + levels.rs232Rest +
                       ", " + (levels.rs232EdgeRises ? "rises" : "falls") + " to " + levels.rs232Pulse +
                       " at the second " + lasting + ". On TTL: rests at " + levels.ttlRest + ", " +
                       (levels.rs232EdgeRises ? "falls" : "rises") + " to " + levels.ttlPulse + " at the second " +
                       lasting + ".";
    if (const std::string schedule = pulse::scheduleWords(choice.schedule); !schedule.empty())
        text += " Pulses " + schedule + ".";
    if (choice.preTrigger)
        text += " Pre-trig: a pulse " + std::to_string(pulse::kPreTriggerLead.count()) + " ms before each.";
    return text;
}

WaveLayout waveLayout(const WaveChoice& choice, const QFontMetrics& metrics, QSize size) {
    WaveLayout layout;
    const pulse::PulseShape& shape = choice.shape;
    const pulse::PulseSchedule& schedule = choice.schedule;
    const int textHeight = metrics.height();
    const auto advance = [&](const char* text) { return metrics.horizontalAdvance(QString::fromUtf8(text)); };
    // A trace's name and its upper level share a row; the lower level sits alone.
    const int labelWidth = std::max({advance("RS-232") + advance(kPlus), advance("TTL") + advance(kHigh),
                                     advance(kMinus), advance(kZero)}) +
                           kLabelGap;
    layout.traceHeight = std::max(kTraceHeight, 2 * textHeight);
    const int traceGap = std::max(kTraceGap, 3 * textHeight);
    layout.left = kMargin + labelWidth;
    layout.right = std::max(layout.left + 4 * kShortestPx, size.width() - kMargin);
    // A row above the traces for the pre-trigger's name.
    const int topRow = kMargin;
    layout.rsTop = topRow + textHeight + kTextGap + textHeight / 2 + 1;
    layout.ttlTop = layout.rsTop + layout.traceHeight + traceGap;
    layout.markY = layout.rsTop + layout.traceHeight + traceGap / 2;
    // Below the traces: a row for the offset, then one for the period.
    const int offsetRow = layout.ttlTop + layout.traceHeight + kTextGap;
    const int periodRow = offsetRow + textHeight + kTextGap;
    layout.offsetY = offsetRow + textHeight / 2;

    // Two periods, each place on the grid in the middle of its own.
    const std::chrono::milliseconds drawnPeriod = std::min(schedule.period, kLongestDrawnPeriod);
    layout.periodBroken = schedule.period > kLongestDrawnPeriod;
    const double span = layout.right - layout.left;
    const double pxPerMs = span / (2.0 * static_cast<double>(drawnPeriod.count()));
    int offsetPx = static_cast<int>(static_cast<double>(schedule.offset.count()) / 1000.0 * pxPerMs);
    if (schedule.offset.count() != 0 && std::abs(offsetPx) < kShortestOffsetPx)
        offsetPx = schedule.offset.count() < 0 ? -kShortestOffsetPx : kShortestOffsetPx;
    const int widthPx =
        shape.width.count() == 0
            ? kInstantPx
            : std::max(kShortestPx, static_cast<int>(static_cast<double>(shape.width.count()) * pxPerMs));
    // The pre-trigger's pulse ends before the edge's begins, however small the picture.
    const int leadPx =
        std::max(static_cast<int>(static_cast<double>(pulse::kPreTriggerLead.count()) * pxPerMs), widthPx + 2);
    layout.preTrigger = choice.preTrigger;
    for (int i = 0; i < 2; ++i) {
        layout.gridX[i] = layout.left + static_cast<int>(span * (0.25 + 0.5 * i));
        layout.edgeX[i] = layout.gridX[i] + offsetPx;
        layout.endX[i] = layout.edgeX[i] + widthPx;
        layout.preX[i] = layout.edgeX[i] - leadPx;
        layout.preEndX[i] = std::min(layout.preX[i] + widthPx, layout.edgeX[i]);
    }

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
    if (layout.preTrigger) {
        // Over the first pre-trigger pulse the picture shows whole.
        const int shown = layout.preX[0] >= layout.left ? 0 : 1;
        const QString pre = PulseWaveform::tr("Pre-trig");
        add(pre,
            centredOn((layout.preX[shown] + layout.preEndX[shown]) / 2, metrics.horizontalAdvance(pre), topRow,
                      textHeight, layout),
            Qt::AlignLeft);
    }
    // The period under the traces, between its two places.
    const QString period = QString::fromStdString(periodWords(schedule.period));
    add(period,
        centredOn((layout.gridX[0] + layout.gridX[1]) / 2, metrics.horizontalAdvance(period), periodRow, textHeight,
                  layout),
        Qt::AlignLeft);

    // The width's figure right of the pulse where it fits before the next one,
    // else above the mark, ending at the pulse's end.
    const QString widthText =
        shape.width.count() == 0 ? PulseWaveform::tr("instant") : QStringLiteral("%1 ms").arg(shape.width.count());
    const int figureWidth = metrics.horizontalAdvance(widthText);
    const int nextX = std::min(layout.gridX[1], layout.preTrigger ? layout.preX[1] : layout.edgeX[1]);
    const bool fitsRight = layout.endX[0] + kTextGap + figureWidth <= std::min(layout.right, nextX - kTextGap);
    const QRect figure = fitsRight
                             ? QRect(layout.endX[0] + kTextGap, layout.markY - textHeight / 2, figureWidth, textHeight)
                             : QRect(std::max(layout.left, std::min(layout.endX[0], layout.right) - figureWidth),
                                     layout.markY - textHeight - kTextGap, figureWidth, textHeight);
    add(widthText, figure, Qt::AlignLeft | Qt::AlignVCenter);
    // The offset's figure before its mark, which runs from the place to the edge.
    if (schedule.offset.count() != 0) {
        const QString offset = QString::fromStdString(offsetFigure(schedule.offset));
        const int offsetWidth = metrics.horizontalAdvance(offset);
        const int end = std::min(layout.gridX[0], layout.edgeX[0]) - kTextGap;
        add(offset, QRect(std::max(layout.left, end - offsetWidth), offsetRow, offsetWidth, textHeight), Qt::AlignLeft);
    }
    return layout;
}

QSize waveMinimumSize(const QFontMetrics& metrics) {
    const WaveLayout layout = waveLayout({}, metrics, {0, 0});
    const int textHeight = metrics.height();
    return {layout.left + kTraceMinimumWidth + kMargin,
            layout.ttlTop + layout.traceHeight + 2 * (kTextGap + textHeight) + kMargin};
}

PulseWaveform::PulseWaveform(QWidget* parent) : QWidget(parent) {
    setChoice({});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PulseWaveform::setChoice(const WaveChoice& choice) {
    choice_ = choice;
    const QString description = QString::fromStdString(waveDescription(choice));
    setToolTip(description);
    setAccessibleDescription(description);
    update();
}

QSize PulseWaveform::minimumSizeHint() const { return waveMinimumSize(fontMetrics()); }

QSize PulseWaveform::sizeHint() const {
    const QSize least = minimumSizeHint();
    return {least.width() + kTracePreferredWidth - kTraceMinimumWidth, least.height()};
}

std::vector<WaveLayout::Text> PulseWaveform::texts() const { return waveLayout(choice_, fontMetrics(), size()).texts; }

void PulseWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const WaveLevels levels = waveLevels(choice_.shape.rest);
    const WaveLayout layout = waveLayout(choice_, fontMetrics(), size());

    // The pulses left to right, those of the periods on either side too where
    // they reach into the picture; each cut at its ends, none drawn before the last one ended.
    std::vector<std::pair<int, int>> pulses;
    std::vector<std::pair<int, int>> preTriggers;  // shaded, to tell them from the pulses they lead
    const int periodPx = layout.gridX[1] - layout.gridX[0];
    const auto within = [&](int from, int to, std::vector<std::pair<int, int>>& into) {
        if (to > layout.left && from < layout.right)
            into.emplace_back(std::max(from, layout.left), std::min(to, layout.right));
    };
    for (int period = -1; period <= 2; ++period) {
        const int shift = period * periodPx;
        within(layout.edgeX[0] + shift, layout.endX[0] + shift, pulses);
        if (layout.preTrigger) {
            within(layout.preX[0] + shift, layout.preEndX[0] + shift, pulses);
            within(layout.preX[0] + shift, layout.preEndX[0] + shift, preTriggers);
        }
    }
    std::sort(pulses.begin(), pulses.end());

    // One trace: `restHigh` says whether the rest level is drawn above the pulse level.
    const auto trace = [&](int top, bool restHigh) {
        const int high = top, low = top + layout.traceHeight;
        const int rest = restHigh ? high : low, pulse = restHigh ? low : high;
        QPainterPath path(QPointF(layout.left, rest));
        int x = layout.left;
        for (const auto& [from, to] : pulses) {
            const int start = std::max(from, x);
            const int end = std::max(to, start);
            path.lineTo(start, rest);
            path.lineTo(start, pulse);
            path.lineTo(end, pulse);
            path.lineTo(end, rest);
            x = end;
        }
        path.lineTo(layout.right, rest);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawPath(path);
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(kPreTriggerShadeAlpha);
        for (const auto& [from, to] : preTriggers)
            painter.fillRect(from, high, to - from, layout.traceHeight, shade);
        if (layout.periodBroken) {
            // Two strokes across the rest level halfway: the period is longer than drawn.
            const int breakX = (layout.gridX[0] + layout.gridX[1]) / 2;
            painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
            for (const int dx : {-2, 2})
                painter.drawLine(breakX + dx - kBreakPx / 2, rest + kBreakPx, breakX + dx + kBreakPx / 2,
                                 rest - kBreakPx);
        }
    };
    // RS-232: +V drawn above; TTL: the high voltage above.
    trace(layout.rsTop, !levels.rs232EdgeRises);
    trace(layout.ttlTop, levels.rs232EdgeRises);

    // The places on the grid through both traces, the width and the offset between them.
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
    for (const int x : layout.gridX)
        painter.drawLine(x, layout.rsTop - kTextGap, x, layout.offsetY);
    painter.setPen(palette().color(QPalette::WindowText));
    if (layout.endX[0] - layout.edgeX[0] >= kShortestPx)
        painter.drawLine(layout.edgeX[0], layout.markY, std::min(layout.endX[0], layout.right), layout.markY);
    if (layout.edgeX[0] != layout.gridX[0]) {
        const int traceBottom = layout.ttlTop + layout.traceHeight;
        painter.drawLine(layout.edgeX[0], traceBottom, layout.edgeX[0], layout.offsetY);
        painter.drawLine(layout.gridX[0], layout.offsetY, layout.edgeX[0], layout.offsetY);
    }
    for (const WaveLayout::Text& text : layout.texts)
        painter.drawText(text.rect, text.flags, text.text);
}

}  // namespace ostrel::ui
