// Painting the state light. Colour is never the only signal: each state has its
// own shape (ring, disc, triangle, square) and its word.
#include "ui/StateLight.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>

namespace ostrel::ui {
namespace {

using status::LightColour;

const QColor kGreen(0x26, 0xa2, 0x69);
const QColor kAmber(0xe5, 0xa5, 0x0a);
const QColor kRed(0xc0, 0x1c, 0x28);
const QColor kBlue(0x1c, 0x71, 0xd8);

}  // namespace

// With no reasons the result is the word alone, with no trailing line break.
QString lightToolTip(const status::PulseLight& light) {
    QString text = QString::fromStdString(light.word);
    for (const std::string& reason : light.reasons)
        text += QLatin1Char('\n') + QString::fromStdString(reason);
    return text;
}

StateLight::StateLight(QWidget* parent) : QWidget(parent) { showLight(status::stoppedLight()); }

void StateLight::showLight(const status::PulseLight& light) {
    if (light == light_)
        return;
    // Stored before update(), which only queues a repaint: paintEvent later takes the colour from
    // light_.
    light_ = light;
    setToolTip(lightToolTip(light));
    setAccessibleName(QString::fromStdString(light.word));
    // Reads back the tooltip set just above, so it has to come after setToolTip.
    setAccessibleDescription(toolTip());
    update();
}

void StateLight::paintEvent(QPaintEvent*) { paintLight(*this, light_.colour); }

void paintLight(QWidget& widget, status::LightColour colour) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // Two pixels less than the shorter side leaves a margin of 1 px for smoothed edges: a 20 x 16
    // widget gets a 14 px box at (3, 1).
    const int side = std::min(widget.width(), widget.height()) - 2;
    const QRectF box((widget.width() - side) / 2.0, (widget.height() - side) / 2.0, side, side);
    switch (colour) {
        case LightColour::Off:
            painter.setPen(QPen(widget.palette().color(QPalette::Mid), 1.5));
            // The pen straddles the outline, so the inset keeps its outer 0.75 px within the box.
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            return;
        case LightColour::Green:
            // Without this the painter's default pen would outline the disc in black.
            painter.setPen(Qt::NoPen);
            painter.setBrush(kGreen);
            painter.drawEllipse(box);
            return;
        case LightColour::Amber: {
            QPainterPath triangle;
            triangle.moveTo(box.center().x(), box.top());
            triangle.lineTo(box.bottomRight());
            triangle.lineTo(box.bottomLeft());
            triangle.closeSubpath();
            painter.fillPath(triangle, kAmber);
            return;
        }
        case LightColour::Red:
            painter.fillRect(box.adjusted(1, 1, -1, -1), kRed);
            return;
        case LightColour::Blue: {
            // A ring, not a disc: waiting, and told from green by its shape too.
            const qreal ring = side / 4.0;
            painter.setPen(QPen(kBlue, ring));
            // Half the pen's width inward puts the ring's outer edge on the box: for a side of 14
            // the pen is 3.5, the inset 1.75 and the hole 7 across. No brush is set, so the hole
            // stays unfilled.
            painter.drawEllipse(box.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2));
            return;
        }
    }
}

}  // namespace ostrel::ui
