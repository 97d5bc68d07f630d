// Painting the strip chart. Each kind has its own shape, so that colour is never
// the only difference: edge a disc, pre-trigger a ring, missed or failed a cross
// at the top, port lost a line from top to bottom.
#include "ui/MinuteChart.h"

#include <chrono>
#include <cmath>

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include "status/LatenessScale.h"
#include "status/LatenessWords.h"
#include "text/DurationText.h"
#include "text/UtcText.h"

namespace ostrel::ui {
namespace {

using status::ChartMark;
using status::MarkKind;

// Fixed, while the chart's other colours come from the palette: crosses, port-loss lines, the
// dashed limits and the words "late" and "early" share it, so it has to show on a light and on a
// dark base.
const QColor kTrouble(0xc0, 0x1c, 0x28);
constexpr qreal kMarkRadius = 1.8;
// Keeps the plot clear of the frame that paintEvent draws on the outermost pixels: a mark of age 0
// sits exactly on the plot's right edge, and its radius of 1.8 still fits in the 3 pixels.
constexpr qreal kInset = 3;
// A sprite's half side: the mark's radius and room for its antialiased rim.
constexpr qreal kSpriteHalf = kMarkRadius + 1.5;
// Faint lines at each decade of lateness either side of the target's line.
constexpr std::int64_t kDecadesNs[] = {1'000, 10'000, 100'000, 1'000'000, 10'000'000};
// How near the pointer must be to a mark for its tooltip, in pixels.
constexpr qreal kPickRadius = 5;
constexpr double kLabelScale = 0.75;

// The switch has no default, so that a compiler that checks enum switches can point at a kind
// added later; the return after it serves only a value outside the enum.
const char* markWords(MarkKind kind) {
    switch (kind) {
        case MarkKind::Edge:
            return "edge";
        case MarkKind::PreTrigger:
            return "pre-trigger";
        case MarkKind::Missed:
            return "missed";
        case MarkKind::FailedCall:
            return "pulse call failed";
        case MarkKind::PortLost:
            return "port lost";
    }
    return "";
}

}  // namespace

// The result is also how showMinute tells whether the summary changed, so a figure left out of
// this text would not refresh the tooltip by itself.
QString minuteToolTip(const status::MinuteSummary& summary) {
    // Taken from the constant that also places the dashed lines, so that legend, counts and
    // drawing name the same limit.
    const QString late = QString::fromStdString(
        text::millisecondsText(std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count(), 0));
    QString text = QStringLiteral(
                       "The last minute, newest at the right. The middle line is the second itself: above it a\n"
                       "pulse left late, below it early, on a log scale either side from 0.1 µs (at the line)\n"
                       "to 50 ms (the edge), a faint line at each tenfold; the dashed lines mark %1 either\n"
                       "side, past which a pulse is late. Disc: edge. Ring: pre-trigger. Cross at the top:\n"
                       "missed or failed. Line from top to bottom: port lost. Point at a mark for its time\n"
                       "and lateness.")
                       .arg(late);
    // The legend's own %1 is filled before this is appended, so the numbering starts again here.
    // Each arg() fills the lowest number left, which ties the order of the calls to the numbers.
    text += QStringLiteral("\n\n%1 pulses, %2 more than %3 off, %4 missed, %5 failed line calls, %6 port losses.")
                .arg(summary.pulses)
                .arg(summary.latePulses)
                .arg(late)
                .arg(summary.missedPulses)
                .arg(summary.failedCalls)
                .arg(summary.portLosses);
    // Tests whether there is a figure, not its value: a worst lateness of 0 ns still gets its
    // line.
    if (summary.worstLatenessNs)
        text +=
            QStringLiteral("\nFarthest: ") + QString::fromStdString(status::latenessWords(*summary.worstLatenessNs));
    return text;
}

MinuteChart::MinuteChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("The last minute of pulses"));
    // A promise to Qt that paintEvent covers the whole widget, as nothing is erased beforehand.
    // The fill at the start of paintEvent keeps it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MinuteChart::showMinute(std::vector<ChartMark> marks, const status::MinuteSummary& summary) {
    const QString summaryText = minuteToolTip(summary);
    // Has to come before the move below, which leaves `marks` without usable content.
    if (marks == marks_ && summaryText == summaryText_)
        return;
    marks_ = std::move(marks);
    // Marks can change while the words stay the same; then the repaint is enough, and tooltip and
    // screen reader are not told of a change that is none.
    if (summaryText != summaryText_) {
        summaryText_ = summaryText;
        setToolTip(summaryText_);
        setAccessibleDescription(summaryText_);
    }
    update();
}

QString MinuteChart::markText(const QPointF& position) const {
    const QRectF plot = plotArea();
    const ChartMark* nearest = nullptr;
    // Starts at the limit, so one comparison both finds the nearest mark and drops those too far
    // away.
    qreal nearestDistance = kPickRadius;
    for (const ChartMark& mark : marks_) {
        // The same mapping as in paintEvent, so that the pointer finds a mark where it was drawn.
        const QPointF at = markPoint(mark, plot);
        // A port loss is a line from top to bottom: only its distance across counts.
        const qreal distance =
            mark.kind == MarkKind::PortLost ? std::abs(at.x() - position.x()) : QLineF(at, position).length();
        // With "or equal", a mark exactly 5 pixels away still counts, and of two at the same
        // distance the later one wins, which is also the one painted on top.
        if (distance <= nearestDistance) {
            nearest = &mark;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr)
        return {};
    // "2026-12-15T08:30:01.000000Z" -> "08:30:01.000 UTC"
    const std::string time = text::utcTimestampText(os::UtcSample::fromNanoseconds(nearest->targetNs)).substr(11, 12);
    // The time is the mark's target, not the moment the pulse left; the lateness added below tells
    // the difference.
    QString text =
        QString::fromStdString(time) + QStringLiteral(" UTC, ") + QString::fromUtf8(markWords(nearest->kind));
    // Only these two kinds have a lateness to tell. The others end with their words, as in
    // "08:30:01.000 UTC, missed".
    if (nearest->kind == MarkKind::Edge || nearest->kind == MarkKind::PreTrigger)
        text += QStringLiteral(": ") + QString::fromStdString(status::latenessWords(nearest->latenessNs));
    return text;
}

bool MinuteChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString mark = markText(help->pos());
        // The mark is looked up in widget coordinates, while the tooltip is placed in screen
        // coordinates.
        QToolTip::showText(help->globalPos(), mark.isEmpty() ? summaryText_ : mark, this);
        // Passing the event on would let QWidget show its own tooltip, the summary, in place of
        // the mark's words.
        return true;
    }
    return QWidget::event(event);
}

// Changes the painter's font and pen without restoring them, which is harmless only as
// paintEvent's last step.
void MinuteChart::drawLabels(QPainter& painter, const QRectF& plot, qreal lateY, qreal earlyY) {
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * kLabelScale);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Over the marks, on the chart's own background, so that a mark never hides one;
    // between the dashed lines, where a small chart has room.
    const auto label = [&](const QString& text, qreal x, qreal lineY, bool above, const QColor& colour) {
        // Leaves one pixel between text and line. With ascent 8, descent 2 and a line at y 20, a
        // label below it has its baseline at 29, one above it at 17.
        const qreal baseline = above ? lineY - metrics.descent() - 1 : lineY + metrics.ascent() + 1;
        painter.fillRect(
            QRectF(x - 1, baseline - metrics.ascent(), metrics.horizontalAdvance(text) + 2, metrics.ascent() + 1),
            palette().base());
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), text);
    };
    const QString lateMs = QString::fromStdString(
        text::millisecondsText(std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count(), 0));
    const QString late = QStringLiteral("late");
    const QString early = QStringLiteral("early");
    label(QStringLiteral("+") + lateMs, plot.left() + 1, lateY, false, palette().color(QPalette::Text));
    label(QStringLiteral("-") + lateMs, plot.left() + 1, earlyY, true, palette().color(QPalette::Text));
    // Right-aligned by the text's width; the further pixel is the background's margin, which then
    // ends exactly at the plot's right edge.
    label(late, plot.right() - metrics.horizontalAdvance(late) - 1, lateY, false, kTrouble);
    label(early, plot.right() - metrics.horizontalAdvance(early) - 1, earlyY, true, kTrouble);
}

// Worked out from the current size at each use, so a resize leaves nothing stale. A widget of 200
// by 60 gives a plot from (3, 3) to (197, 57).
QRectF MinuteChart::plotArea() const { return QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset); }

QPointF MinuteChart::markPoint(const ChartMark& mark, const QRectF& plot) const {
    const double span = std::chrono::duration<double>(status::PulseMinute::kSpan).count();
    // A pulse on the signed scale, late above the middle and early below; the other kinds at their level (the top).
    const bool pulse = mark.kind == MarkKind::Edge || mark.kind == MarkKind::PreTrigger;
    const double level = pulse ? status::signedLatenessLevel(mark.latenessNs) : mark.level;
    // Age 0 is the right edge and an age of kSpan the left. Level 0 is the bottom and 1 the top,
    // while y grows downwards: in a plot from y 3 to 57, level 0.75 lands at 57 - 0.75 * 54 =
    // 16.5.
    return {plot.right() - mark.ageSeconds / span * plot.width(), plot.bottom() - level * plot.height()};
}

void MinuteChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so without the
    // -1 the right and bottom sides would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRectF plot = plotArea();

    // Mixed here rather than drawn with alpha: Qt's raster engine blends such
    // lines on its worker threads, an opaque line is a plain fill on this one.
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    // The weights add up to 255, so the result stays a valid channel: black text (0) on a white
    // base (255) gives 215, a light grey.
    const auto mix = [](int a, int b) { return (a * 40 + b * 215) / 255; };
    painter.setPen(QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue())));
    // The same formula as markPoint uses for pulses; the two have to change together, or marks no
    // longer match the lines.
    const auto yOf = [&plot](std::int64_t ns) {
        return plot.bottom() - status::signedLatenessLevel(ns) * plot.height();
    };
    for (const std::int64_t decade : kDecadesNs) {
        for (const std::int64_t ns : {decade, -decade})
            painter.drawLine(QPointF(plot.left(), yOf(ns)), QPointF(plot.right(), yOf(ns)));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    const std::int64_t lateNs = std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count();
    const qreal lateY = yOf(lateNs);
    const qreal earlyY = yOf(-lateNs);
    painter.setPen(QPen(kTrouble, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), lateY), QPointF(plot.right(), lateY));
    painter.drawLine(QPointF(plot.left(), earlyY), QPointF(plot.right(), earlyY));

    // Switched on only now: the level lines above stay crisp, while the crosses, at fractional
    // positions, need smoothing.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ChartMark& mark : marks_) {
        const QPointF at = markPoint(mark, plot);
        switch (mark.kind) {
            case MarkKind::Edge:
            case MarkKind::PreTrigger: {
                const QPixmap& markSprite = sprite(mark.kind == MarkKind::Edge);
                // Moves the sprite's corner up and left by its half side, so that its centre lands
                // on the mark.
                painter.drawPixmap(at - QPointF(kSpriteHalf, kSpriteHalf), markSprite);
                break;
            }
            case MarkKind::Missed:
            case MarkKind::FailedCall:
                painter.setPen(QPen(kTrouble, 1.5));
                // The cross hangs from its point, from 0.5 above to 4.5 below, so that at the top
                // level it stays inside the plot.
                painter.drawLine(at + QPointF(-2.5, -0.5), at + QPointF(2.5, 4.5));
                painter.drawLine(at + QPointF(-2.5, 4.5), at + QPointF(2.5, -0.5));
                break;
            case MarkKind::PortLost:
                painter.setPen(QPen(kTrouble, 2));
                painter.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
                break;
        }
    }
    drawLabels(painter, plot, lateY, earlyY);
}

void MinuteChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // The sprites have the palette's colours baked in. A null pixmap makes sprite() draw them
        // again at the next paint.
        edgeSprite_ = QPixmap();
        preTriggerSprite_ = QPixmap();
        update();
    }
    QWidget::changeEvent(event);
}

const QPixmap& MinuteChart::sprite(bool edge) {
    QPixmap& sprite = edge ? edgeSprite_ : preTriggerSprite_;
    const qreal ratio = devicePixelRatioF();
    // The ratio differs once the window is on a screen with another scale; the old sprite would
    // look blurred there.
    if (!sprite.isNull() && sprite.devicePixelRatio() == ratio)
        return sprite;
    // Rounded up so that the rim is not cut off: a side of 6.6 takes 7 pixels at ratio 1 and 14 at
    // ratio 2.
    const int side = static_cast<int>(std::ceil(2 * kSpriteHalf * ratio));
    sprite = QPixmap(side, side);
    // Set before the painter is opened, so that the drawing below works in logical units at
    // whatever ratio.
    sprite.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, and the lines behind a mark have to show through around
    // it.
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kSpriteHalf, kSpriteHalf);
    if (edge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Text));
    } else {
        // The pen straddles the radius: the ring reaches 1.8 + 0.6 = 2.4 from the centre, within
        // the sprite's 3.3.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(centre, kMarkRadius, kMarkRadius);
    return sprite;
}

}  // namespace ostrel::ui
