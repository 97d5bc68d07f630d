// The picture of a pulse shape on the wire: the line's levels at RS-232 and at
// TTL, the edge that marks the second and the width.
#pragma once

#include <string>

#include <QWidget>

#include "timing/PulseShape.h"

namespace ostrel::ui {

// The levels a line takes. Asserted is the positive voltage on RS-232 and 0 V
// on a TTL adapter, whose outputs are active-low.
struct WaveLevels {
    const char* rs232Rest;
    const char* rs232Pulse;
    const char* ttlRest;
    const char* ttlPulse;
    bool rs232EdgeRises;  // the edge that marks the second; on TTL it goes the other way
};

WaveLevels waveLevels(timing::PulseRest rest);

// "RS-232: rests at +V, falls to −V at the second for 100 ms. TTL: ..." The
// picture in words, for its tooltip and for screen readers.
std::string waveDescription(const timing::PulseShape& shape);

class PulseWaveform : public QWidget {
public:
    explicit PulseWaveform(QWidget* parent = nullptr);
    void setShape(const timing::PulseShape& shape);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    timing::PulseShape shape_;
};

}  // namespace ostrel::ui
