// The picture of a pulse train on the wire: two periods of the line's levels at
// RS-232 and at TTL, the places on the grid, where each pulse leaves (the
// offset), its width, and the pre-trigger's pulse before each one.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <QWidget>

#include "pulse/PulseSchedule.h"
#include "pulse/PulseShape.h"

namespace ostrel::ui {

// The levels a line takes. Asserted is the positive voltage on RS-232 and 0 V
// on a TTL adapter, whose outputs are active-low.
struct WaveLevels {
    const char* rs232Rest;
    const char* rs232Pulse;
    const char* ttlRest;
    const char* ttlPulse;
    bool rs232EdgeRises;  // the edge that marks the place; on TTL it goes the other way
};

WaveLevels waveLevels(pulse::PulseRest rest);

// What the picture shows: the shape, when it leaves, and whether the
// pre-trigger's pulse leaves kPreTriggerLead before each one.
struct WaveChoice {
    pulse::PulseShape shape{};
    pulse::PulseSchedule schedule{};
    bool preTrigger = false;
};

// "RS-232: rests at +V, falls to −V at the second for 100 ms. TTL: ...", then
// the schedule and the pre-trigger when they are not the default. The picture
// in words, for its tooltip and for screen readers.
std::string waveDescription(const WaveChoice& choice);

// Where the picture's parts go in a widget of `size`, measured with the
// widget's font: every text has room for itself at any accepted width.
// Periods above a second are drawn a second long, with a break between.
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
    std::array<int, 2> gridX{};  // the two places on the grid
    std::array<int, 2> edgeX{};  // where each pulse leaves: its place plus the offset
    std::array<int, 2> endX{};   // where each pulse ends
    bool preTrigger = false;
    std::array<int, 2> preX{};  // where each pre-trigger pulse leaves, when on
    std::array<int, 2> preEndX{};
    bool periodBroken = false;  // the period is longer than it is drawn
    int markY = 0;              // the width's mark, between the traces
    int offsetY = 0;            // the offset's mark, below the traces
    std::vector<Text> texts;
};
WaveLayout waveLayout(const WaveChoice& choice, const QFontMetrics& metrics, QSize size);
// The smallest size at which waveLayout keeps every text whole.
QSize waveMinimumSize(const QFontMetrics& metrics);

class PulseWaveform : public QWidget {
public:
    explicit PulseWaveform(QWidget* parent = nullptr);
    void setChoice(const WaveChoice& choice);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The texts as they are drawn now, for checking that each fits.
    std::vector<WaveLayout::Text> texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WaveChoice choice_;
};

}  // namespace ostrel::ui
