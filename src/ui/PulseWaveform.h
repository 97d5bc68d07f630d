// The picture of a pulse shape on the wire: the line's levels at RS-232 and at
// TTL, the edge that marks the second and the width.
#pragma once

#include <string>
#include <vector>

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

// Where the picture's parts go in a widget of `size`, measured with the
// widget's font: every text has room for itself at any accepted width.
struct WaveLayout {
    struct Text {
        QString text;
        QRect rect;
        int flags;  // Qt alignment
    };
    int left = 0;  // the traces' span, px
    int right = 0;
    int traceHeight = 0;
    int rsTop = 0;
    int ttlTop = 0;
    int edgeX = 0;
    int endX = 0;
    int markY = 0;  // the width's mark, between the traces
    std::vector<Text> texts;
};
WaveLayout waveLayout(const timing::PulseShape& shape, const QFontMetrics& metrics, QSize size);
// The smallest size at which waveLayout keeps every text whole.
QSize waveMinimumSize(const QFontMetrics& metrics);

class PulseWaveform : public QWidget {
public:
    explicit PulseWaveform(QWidget* parent = nullptr);
    void setShape(const timing::PulseShape& shape);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The texts as they are drawn now, for checking that each fits.
    std::vector<WaveLayout::Text> texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    timing::PulseShape shape_;
};

}  // namespace ostrel::ui
