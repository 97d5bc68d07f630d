// The "Pulse shape" dialog: width, line(s) and rest level, with a picture of
// the waveform they make. It refuses a shape that cannot be used, saying why.
#pragma once

#include <QDialog>

#include "timing/PulseShape.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace ostrel::ui {

class PulseWaveform;

class PulseShapeDialog : public QDialog {
public:
    // `preTrigger`: whether Pre-trig is on, which limits the width.
    PulseShapeDialog(const timing::PulseShape& shape, bool preTrigger, QWidget* parent = nullptr);

    // The shape chosen; after exec() returned Accepted, one that can be used.
    timing::PulseShape shape() const;

    // Closes with Accepted only when the shape can be used; otherwise the
    // message says why and the dialog stays open.
    void accept() override;

private:
    void showChoice();

    bool preTrigger_;
    QSpinBox* width_;
    QComboBox* lines_;
    QComboBox* rest_;
    PulseWaveform* waveform_;
    QLabel* problem_;
};

}  // namespace ostrel::ui
