// The last minute drawn: a strip chart with one mark per pulse, newest at the
// right, late above the middle line and early below it, on the signed log scale
// of status/LatenessScale (0.1 µs at the line to 50 ms at the edge).
#pragma once

#include <vector>

#include <QPixmap>
#include <QWidget>

#include "status/PulseMinute.h"

namespace ostrel::ui {

class MinuteChart : public QWidget {
public:
    explicit MinuteChart(QWidget* parent);

    // Repaints only when the marks or the summary changed.
    void showMinute(std::vector<status::ChartMark> marks, const status::MinuteSummary& summary);
    const std::vector<status::ChartMark>& marks() const { return marks_; }

    // The words of the mark nearest `position` (within a few pixels): its time
    // and lateness, "08:30:01.000 UTC, edge: 2.3 µs after"; empty when none is near.
    QString markText(const QPointF& position) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The plot's rectangle inside the widget's frame.
    QRectF plotArea() const;
    QPointF markPoint(const status::ChartMark& mark, const QRectF& plot) const;
    // A disc or ring drawn once, antialiased, then copied to each mark of its kind.
    const QPixmap& sprite(bool edge);
    // The dashed lines' labels, in a face smaller than the window's.
    void drawLabels(QPainter& painter, const QRectF& plot, qreal lateY, qreal earlyY);

    std::vector<status::ChartMark> marks_;
    QString summaryText_;
    QPixmap edgeSprite_;
    QPixmap preTriggerSprite_;
};

// The legend and the figures of the minute, for the chart's tooltip.
QString minuteToolTip(const status::MinuteSummary& summary);

}  // namespace ostrel::ui
