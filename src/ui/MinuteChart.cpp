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

#include "os/DurationText.h"
#include "os/UtcText.h"
#include "status/LatenessWords.h"

namespace ostrel::ui {
namespace {

using status::ChartMark;
using status::MarkKind;

// Fixed rather than taken from the palette, so the late line, crosses and port-loss lines keep
// this red when the theme changes.
const QColor kTrouble(0xc0, 0x1c, 0x28);
// The ring's 1.2 pixel pen reaches 0.6 beyond this radius, to 2.4, which still fits inside the
// sprite's half side of 3.3.
constexpr qreal kMarkRadius = 1.8;
// Keeps a mark at the plot's edge off the one-pixel frame: a disc reaches 1.8 pixels past its
// point, a ring 2.4.
constexpr qreal kInset = 3;
// A sprite's half side: the mark's radius and room for its antialiased rim.
constexpr qreal kSpriteHalf = kMarkRadius + 1.5;
// Faint lines at each decade of lateness; the first and the fourth are labelled.
constexpr std::int64_t kDecadesNs[] = {1'000, 10'000, 100'000, 1'000'000, 10'000'000};
// Each value here must also stand in kDecadesNs, which draws the lines; otherwise its label would
// float with no line under it. The tooltip's legend spells out both labels too.
constexpr std::pair<std::int64_t, const char*> kLabelledLines[] = {{1'000, "1 µs"}, {1'000'000, "1 ms"}};
// How near the pointer must be to a mark for its tooltip, in pixels.
constexpr qreal kPickRadius = 5;
// Applied to the painter's own font, so a 9 point window font gives 6.75 point labels.
constexpr double kLabelScale = 0.75;

// There is no default case, so a compiler that checks enum switches can point at a kind added
// without words.
const char* markWords(MarkKind kind) {
    switch (kind) {
        case MarkKind::Edge:
            return "edge";
        case MarkKind::PreTrigger:
            return "pre-trigger";
        case MarkKind::Missed:
            return "missed";
        case MarkKind::FailedCall:
            return "DTR call failed";
        case MarkKind::PortLost:
            return "port lost";
    }
    return "";
}

}  // namespace

// The late limit is formatted from kLatePulse, the constant that also places the dashed line, so
// words and drawing move together. The scale's ends and the labelled values are plain text here
// and have to be edited by hand when the scale or kLabelledLines changes.
QString minuteToolTip(const status::MinuteSummary& summary) {
    const QString late = QString::fromStdString(
        os::millisecondsText(std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count(), 0));
    QString text = QStringLiteral(
                       "The last minute, newest at the right. Higher is farther from the second, early or late,\n"
                       "on a log scale from 0.1 µs (bottom) to 50 ms (top), a faint line at each tenfold\n"
                       "(labelled at 1 µs and 1 ms); the dashed line marks %1, past which a pulse is late.\n"
                       "Disc: edge. Ring: pre-trigger. Cross at the top: missed or failed.\n"
                       "Line from top to bottom: port lost. Point at a mark for its time and lateness.")
                       .arg(late);
    text += QStringLiteral("\n\n%1 pulses, %2 more than %3 off, %4 missed, %5 failed line calls, %6 port losses.")
                .arg(summary.pulses)
                .arg(summary.latePulses)
                .arg(late)
                .arg(summary.missedPulses)
                .arg(summary.failedCalls)
                .arg(summary.portLosses);
    // Tests whether there is a value, not whether it is zero: a farthest pulse exactly on the
    // second still gets its line.
    if (summary.worstLatenessNs)
        text +=
            QStringLiteral("\nFarthest: ") + QString::fromStdString(status::latenessWords(*summary.worstLatenessNs));
    return text;
}

MinuteChart::MinuteChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("The last minute of pulses"));
    // Qt no longer clears the background before a paint, so paintEvent must fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MinuteChart::showMinute(std::vector<ChartMark> marks, const status::MinuteSummary& summary) {
    const QString summaryText = minuteToolTip(summary);
    // The summary is compared by its finished words, so a change in the figures that the text does
    // not show causes no repaint.
    if (marks == marks_ && summaryText == summaryText_)
        return;
    marks_ = std::move(marks);
    // Marks can change while the words stay the same; the tooltip and the accessible description
    // are then left alone.
    if (summaryText != summaryText_) {
        summaryText_ = summaryText;
        setToolTip(summaryText_);
        setAccessibleDescription(summaryText_);
    }
    update();
}

// Scans the marks in the coordinates paintEvent uses, as both go through plotArea and markPoint,
// so a change to either keeps picking and painting in step.
QString MinuteChart::markText(const QPointF& position) const {
    const QRectF plot = plotArea();
    const ChartMark* nearest = nullptr;
    qreal nearestDistance = kPickRadius;
    for (const ChartMark& mark : marks_) {
        const QPointF at = markPoint(mark, plot);
        // A port loss is a line from top to bottom: only its distance across counts.
        const qreal distance =
            mark.kind == MarkKind::PortLost ? std::abs(at.x() - position.x()) : QLineF(at, position).length();
        // A mark exactly kPickRadius away still counts, and between equally near marks the later
        // one wins, which is also the one painted on top.
        if (distance <= nearestDistance) {
            nearest = &mark;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr)
        return {};
    // "2026-12-15T08:30:01.000000Z" -> "08:30:01.000 UTC"
    const std::string time = os::utcTimestampText(os::UtcSample::fromNanoseconds(nearest->targetNs)).substr(11, 12);
    // The time above is cut, not rounded: 08:30:01.999900 reads 08:30:01.999.
    QString text =
        QString::fromStdString(time) + QStringLiteral(" UTC, ") + QString::fromUtf8(markWords(nearest->kind));
    // The other kinds get their time and words alone; no lateness is shown for them.
    if (nearest->kind == MarkKind::Edge || nearest->kind == MarkKind::PreTrigger)
        text += QStringLiteral(": ") + QString::fromStdString(status::latenessWords(nearest->latenessNs));
    return text;
}

// Answers the tooltip request itself, because the text depends on the pointer's position.
// Returning true without calling the base class keeps QWidget from showing its own fixed tooltip
// instead.
bool MinuteChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString mark = markText(help->pos());
        QToolTip::showText(help->globalPos(), mark.isEmpty() ? summaryText_ : mark, this);
        return true;
    }
    return QWidget::event(event);
}

// Leaves the painter with the smaller font and another pen, so it has to come last in paintEvent
// or save the painter's state.
void MinuteChart::drawLabels(QPainter& painter, const QRectF& plot, qreal lateY) {
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * kLabelScale);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // Over the marks, on the chart's own background, so that a mark never hides one.
    const auto label = [&](const QString& text, qreal x, qreal lineY, const QColor& colour) {
        // Lifts the text so that its descenders end one pixel above the line. The filled box ends
        // a descent above the line, so it never covers the line it names.
        const QPointF baseline(x, lineY - metrics.descent() - 1);
        painter.fillRect(QRectF(baseline.x() - 1, baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text) + 2,
                                metrics.ascent() + 1),
                         palette().base());
        painter.setPen(colour);
        painter.drawText(baseline, text);
    };
    for (const auto& [ns, text] : kLabelledLines) {
        const qreal y = plot.bottom() - status::latenessLevel(ns) * plot.height();
        label(QString::fromUtf8(text), plot.left() + 1, y, palette().color(QPalette::Text));
    }
    const QString late = QStringLiteral("late");
    label(late, plot.right() - metrics.horizontalAdvance(late) - 1, lateY, kTrouble);
}

QRectF MinuteChart::plotArea() const { return QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset); }

// Age 0 lies at the right edge and an age of kSpan at the left; level 0 is the bottom and 1 the
// top. On a plot 300 wide, a mark half a span old sits 150 from the right.
QPointF MinuteChart::markPoint(const ChartMark& mark, const QRectF& plot) const {
    const double span = std::chrono::duration<double>(status::PulseMinute::kSpan).count();
    return {plot.right() - mark.ageSeconds / span * plot.width(), plot.bottom() - mark.level * plot.height()};
}

void MinuteChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().color(QPalette::Mid));
    // A one-pixel outline covers one pixel more than the rectangle's size, so without the -1 its
    // right and bottom sides would fall outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRectF plot = plotArea();

    // Mixed here rather than drawn with alpha: Qt's raster engine blends such
    // lines on its worker threads, an opaque line is a plain fill on this one.
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    // The weights add up to 255, so equal inputs come back unchanged. Black text (0) on a white
    // base (255) gives 255 * 215 / 255 = 215, a light grey.
    const auto mix = [](int a, int b) { return (a * 40 + b * 215) / 255; };
    painter.setPen(QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue())));
    for (std::int64_t decade : kDecadesNs) {
        const qreal y = plot.bottom() - status::latenessLevel(decade) * plot.height();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    // Worked out once and handed to drawLabels, so that the dashed line and its "late" label share
    // one height.
    const qreal lateY =
        plot.bottom() -
        status::latenessLevel(std::chrono::nanoseconds(status::PulseMinute::kLatePulse).count()) * plot.height();
    painter.setPen(QPen(kTrouble, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), lateY), QPointF(plot.right(), lateY));

    // Switched on only after the straight grid lines, which stay sharp without it; the slanted
    // strokes of the crosses need it.
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ChartMark& mark : marks_) {
        const QPointF at = markPoint(mark, plot);
        switch (mark.kind) {
            case MarkKind::Edge:
            case MarkKind::PreTrigger: {
                const QPixmap& markSprite = sprite(mark.kind == MarkKind::Edge);
                // The sprite's centre lies kSpriteHalf in from its corner, so this offset puts the
                // centre on the mark's point.
                painter.drawPixmap(at - QPointF(kSpriteHalf, kSpriteHalf), markSprite);
                break;
            }
            case MarkKind::Missed:
            case MarkKind::FailedCall:
                painter.setPen(QPen(kTrouble, 1.5));
                // The cross hangs from its point, from 0.5 above to 4.5 below, so that a mark at
                // the very top of the plot stays inside the widget.
                painter.drawLine(at + QPointF(-2.5, -0.5), at + QPointF(2.5, 4.5));
                painter.drawLine(at + QPointF(-2.5, 4.5), at + QPointF(2.5, -0.5));
                break;
            case MarkKind::PortLost:
                painter.setPen(QPen(kTrouble, 2));
                painter.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
                break;
        }
    }
    drawLabels(painter, plot, lateY);
}

// The sprites have palette colours baked in. Emptying them makes sprite() draw them afresh at the
// next paint.
void MinuteChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        edgeSprite_ = QPixmap();
        preTriggerSprite_ = QPixmap();
        update();
    }
    QWidget::changeEvent(event);
}

// Returns a reference to a cached member, which the next redraw or a palette change overwrites;
// use it at once rather than keep it.
const QPixmap& MinuteChart::sprite(bool edge) {
    QPixmap& sprite = edge ? edgeSprite_ : preTriggerSprite_;
    const qreal ratio = devicePixelRatioF();
    // The ratio is checked as well because the window may move to a screen with another scale,
    // where the old pixmap would look blurred or jagged.
    if (!sprite.isNull() && sprite.devicePixelRatio() == ratio)
        return sprite;
    // Rounded up so the rim is not cut off: 6.6 becomes 7 pixels at ratio 1, and 13.2 becomes 14
    // at ratio 2.
    const int side = static_cast<int>(std::ceil(2 * kSpriteHalf * ratio));
    sprite = QPixmap(side, side);
    // Must precede the painter, which then works in logical units, so the centre and radius below
    // need no scaling.
    sprite.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled; transparency lets the grid show around
    // and through the mark.
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(kSpriteHalf, kSpriteHalf);
    if (edge) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Text));
    } else {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(centre, kMarkRadius, kMarkRadius);
    return sprite;
}

}  // namespace ostrel::ui
