// The "Start at" dialog: when an armed run's first pulse may leave, and how
// many pulses it sends before it ends by itself.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QDialog>

#include "pulse/StartTime.h"

class QLabel;
class QLineEdit;
class QSpinBox;

namespace ostrel::ui {

class StartAtDialog : public QDialog {
public:
    // `now`, when given, tells the time a date must still be to come.
    explicit StartAtDialog(QWidget* parent = nullptr, std::function<os::UtcSample()> now = {});

    // The start time typed, as the command line's --start-at reads it; after
    // exec() returned Accepted, one that reads.
    std::optional<pulse::StartTime> start() const;
    // The pulses until the run ends by itself; 0 for no end.
    std::uint64_t count() const;

    // Closes with Accepted only when the start time reads and can arm a run
    // (pulse::startTimeRefusal); otherwise the message says what it takes or
    // why not, and the dialog stays open, the text kept.
    void accept() override;

private:
    QLineEdit* time_;
    QSpinBox* count_;
    QLabel* problem_;
    std::function<os::UtcSample()> now_;
};

}  // namespace ostrel::ui
