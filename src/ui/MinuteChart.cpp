// Painting the strip chart. Each kind has its own shape, so that colour is never
// the only difference: edge a disc, pre-trigger a ring, missed or failed a cross
// at the top, port lost a line from top to bottom.
#include "ui/MinuteChart.h"

#include <chrono>
#include <cmath>

#include <QEvent>
#include <QPainter>

#include "timing/LatenessWords.h"

namespace ostrel::ui {
namespace {

using timing::ChartMark;
using timing::MarkKind;

const QColor kTrouble(0xc0, 0x1c, 0x28);
constexpr qreal kMarkRadius = 1.8;
constexpr qreal kInset = 3;
// A sprite's half side: the mark's radius and room for its antialiased rim.
constexpr qreal kSpriteHalf = kMarkRadius + 1.5;
// Faint lines at each decade of lateness.
constexpr std::int64_t kDecadesNs[] = {1'000, 10'000, 100'000, 1'000'000, 10'000'000};

}  // namespace

QString minuteToolTip(const timing::MinuteSummary& summary) {
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(timing::PulseMinute::kLatePulse).count();
    QString text = QStringLiteral(
                       "The last minute, newest at the right. Higher is farther from the second, early or late,\n"
                       "on a log scale from 0.1 µs (bottom) to 50 ms (top), a faint line at each tenfold,\n"
                       "a dashed one at %1 ms. Disc: edge. Ring: pre-trigger. Cross at the top: missed or failed.\n"
                       "Line from top to bottom: port lost.")
                       .arg(late);
    text += QStringLiteral("\n\n%1 pulses, %2 more than %3 ms off, %4 missed, %5 failed line calls, %6 port losses.")
                .arg(summary.pulses)
                .arg(summary.latePulses)
                .arg(late)
                .arg(summary.missedPulses)
                .arg(summary.failedCalls)
                .arg(summary.portLosses);
    if (summary.worstLatenessNs)
        text +=
            QStringLiteral("\nFarthest: ") + QString::fromStdString(timing::latenessWords(*summary.worstLatenessNs));
    return text;
}

MinuteChart::MinuteChart(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("The last minute of pulses"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MinuteChart::showMinute(std::vector<ChartMark> marks, const timing::MinuteSummary& summary) {
    const QString summaryText = minuteToolTip(summary);
    if (marks == marks_ && summaryText == summaryText_)
        return;
    marks_ = std::move(marks);
    if (summaryText != summaryText_) {
        summaryText_ = summaryText;
        setToolTip(summaryText_);
        setAccessibleDescription(summaryText_);
    }
    update();
}

QRectF MinuteChart::plotArea() const { return QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset); }

QPointF MinuteChart::markPoint(const ChartMark& mark, const QRectF& plot) const {
    const double span = std::chrono::duration<double>(timing::PulseMinute::kSpan).count();
    return {plot.right() - mark.ageSeconds / span * plot.width(), plot.bottom() - mark.level * plot.height()};
}

void MinuteChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRectF plot = plotArea();

    // Mixed here rather than drawn with alpha: Qt's raster engine blends such
    // lines on its worker threads, an opaque line is a plain fill on this one.
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    const auto mix = [](int a, int b) { return (a * 40 + b * 215) / 255; };
    painter.setPen(QColor(mix(text.red(), base.red()), mix(text.green(), base.green()), mix(text.blue(), base.blue())));
    for (std::int64_t decade : kDecadesNs) {
        const qreal y = plot.bottom() - timing::latenessLevel(decade) * plot.height();
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
    const qreal lateY =
        plot.bottom() -
        timing::latenessLevel(std::chrono::nanoseconds(timing::PulseMinute::kLatePulse).count()) * plot.height();
    painter.setPen(QPen(kTrouble, 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), lateY), QPointF(plot.right(), lateY));

    painter.setRenderHint(QPainter::Antialiasing);
    for (const ChartMark& mark : marks_) {
        const QPointF at = markPoint(mark, plot);
        switch (mark.kind) {
            case MarkKind::Edge:
            case MarkKind::PreTrigger: {
                const QPixmap& markSprite = sprite(mark.kind == MarkKind::Edge);
                painter.drawPixmap(at - QPointF(kSpriteHalf, kSpriteHalf), markSprite);
                break;
            }
            case MarkKind::Missed:
            case MarkKind::FailedCall:
                painter.setPen(QPen(kTrouble, 1.5));
                painter.drawLine(at + QPointF(-2.5, -0.5), at + QPointF(2.5, 4.5));
                painter.drawLine(at + QPointF(-2.5, 4.5), at + QPointF(2.5, -0.5));
                break;
            case MarkKind::PortLost:
                painter.setPen(QPen(kTrouble, 2));
                painter.drawLine(QPointF(at.x(), plot.top()), QPointF(at.x(), plot.bottom()));
                break;
        }
    }
}

void MinuteChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        edgeSprite_ = QPixmap();
        preTriggerSprite_ = QPixmap();
        update();
    }
    QWidget::changeEvent(event);
}

const QPixmap& MinuteChart::sprite(bool edge) {
    QPixmap& sprite = edge ? edgeSprite_ : preTriggerSprite_;
    const qreal ratio = devicePixelRatioF();
    if (!sprite.isNull() && sprite.devicePixelRatio() == ratio)
        return sprite;
    const int side = static_cast<int>(std::ceil(2 * kSpriteHalf * ratio));
    sprite = QPixmap(side, side);
    sprite.setDevicePixelRatio(ratio);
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
