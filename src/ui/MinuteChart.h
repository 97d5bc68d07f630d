// The last minute drawn: a strip chart with one mark per pulse, newest at the
// right, higher for farther from the second on a log scale (0.1 µs to 50 ms).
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The plot's rectangle inside the widget's frame.
    QRectF plotArea() const;
    QPointF markPoint(const status::ChartMark& mark, const QRectF& plot) const;
    // A disc or ring drawn once, antialiased, then copied to each mark of its kind.
    const QPixmap& sprite(bool edge);

    std::vector<status::ChartMark> marks_;
    QString summaryText_;
    QPixmap edgeSprite_;
    QPixmap preTriggerSprite_;
};

// The legend and the figures of the minute, for the chart's tooltip.
QString minuteToolTip(const status::MinuteSummary& summary);

}  // namespace ostrel::ui
