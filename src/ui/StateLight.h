// The state light beside the time: a colour and a shape for the pulse state,
// its word for screen readers, the reasons in its tooltip.
#pragma once

#include <QWidget>

#include "status/PulseLight.h"

namespace ostrel::ui {

class StateLight : public QWidget {
public:
    explicit StateLight(QWidget* parent);

    // Repaints, and renames for accessibility, only when the state or its reasons changed.
    void showLight(const status::PulseLight& light);
    status::LightColour colour() const { return light_.colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    status::PulseLight light_;
};

// Paints `colour` over the whole of `widget` by its shape: a ring (off), a disc
// (green), a triangle (amber), a square (red); from the widget's paintEvent.
void paintLight(QWidget& widget, status::LightColour colour);

// "On time\nevery pulse of …": the word, then one reason a line.
QString lightToolTip(const status::PulseLight& light);

}  // namespace ostrel::ui
