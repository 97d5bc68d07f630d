// The state light beside the time: a colour and a shape for the pulse state,
// its word for screen readers, the reasons in its tooltip.
#pragma once

#include <QWidget>

#include "timing/PulseLight.h"

namespace ostrel::ui {

class StateLight : public QWidget {
public:
    explicit StateLight(QWidget* parent);

    // Repaints, and renames for accessibility, only when the state or its reasons changed.
    void showLight(const timing::PulseLight& light);
    timing::LightColour colour() const { return light_.colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    timing::PulseLight light_;
};

// Paints `colour` over the whole of `widget` by its shape: a ring (off), a disc
// (green), a triangle (amber), a square (red); from the widget's paintEvent.
void paintLight(QWidget& widget, timing::LightColour colour);

// "On time\nevery pulse of …": the word, then one reason a line.
QString lightToolTip(const timing::PulseLight& light);

}  // namespace ostrel::ui
