// The "Pulse schedule and shape" dialog: width, line(s) and rest level; the
// period, the offset, the time scale and the hold; with a picture of the train
// they make. It refuses a choice that cannot run, saying why in the run's own words.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDialog>

#include "message/MessageFormat.h"
#include "message/MessageTiming.h"
#include "pulse/Loopback.h"
#include "pulse/PulseSchedule.h"
#include "pulse/PulseShape.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ostrel::settings {
struct PulseSettings;
}

namespace ostrel::ui {

class PulseWaveform;

// The time message after the pulses, as the dialog offers it.
struct TimeMessageChoice {
    message::MessageFormat format{};
    std::uint32_t baud = message::kDefaultBaud;
    std::chrono::milliseconds delay = message::kDefaultMessageDelay;
    bool operator==(const TimeMessageChoice&) const = default;
};

class PulseShapeDialog : public QDialog {
public:
    // `preTrigger`: whether Pre-trig is on, which limits the width and the period.
    // `taiOffsetSeconds`: the kernel's TAI offset now, without which TAI and GPS cannot run.
    PulseShapeDialog(const pulse::PulseShape& shape, const pulse::PulseSchedule& schedule, bool preTrigger,
                     std::int64_t taiOffsetSeconds, QWidget* parent = nullptr,
                     const TimeMessageChoice& timeMessage = {});

    // The shape and schedule chosen; after exec() returned Accepted, ones that can run.
    pulse::PulseShape shape() const;
    pulse::PulseSchedule schedule() const;
    // The time message chosen; after Accepted, one that fits the schedule.
    TimeMessageChoice timeMessage() const;

    // Fits the command that the kernel's refusal of TAI and GPS advises to this
    // machine and its user, as the run does (run::PulseRun::setFixFitter).
    using FixFitter = std::function<std::string(const std::string& refusal)>;
    void setFixFitter(FixFitter fit);
    // The loopback the pulses are read back through, and its echo window (0: from the port's kind).
    void setLoopback(pulse::Loopback loopback, std::chrono::milliseconds echoWindow);
    pulse::Loopback loopback() const;
    std::chrono::milliseconds echoWindow() const;

    // Closes with Accepted only when the choice can run; otherwise the
    // message says why and the dialog stays open.
    void accept() override;

private:
    settings::PulseSettings choice() const;
    void showChoice();
    // Why the choice cannot run, as the run's door says it; nothing when it can.
    std::optional<std::string> problem() const;
    std::optional<std::string> timeMessageProblem() const;
    std::optional<std::chrono::microseconds> offset() const;
    // The position typed: none for an empty field; nothing when it does not read.
    std::optional<std::optional<message::Position>> position() const;

    bool preTrigger_;
    std::int64_t taiOffsetSeconds_;
    FixFitter fitFix_;
    pulse::PulseSchedule given_;  // what a field that does not read keeps meanwhile
    QSpinBox* width_;
    QComboBox* lines_;
    QComboBox* rest_;
    QComboBox* period_;
    QLineEdit* offset_;
    QComboBox* scale_;
    QCheckBox* hold_;
    QSpinBox* holdAbove_;
    TimeMessageChoice givenMessage_;
    QComboBox* sentences_;
    QComboBox* baud_;
    QSpinBox* messageDelay_;
    QComboBox* talker_;
    QLineEdit* position_;
    QComboBox* loopback_;
    QSpinBox* echoWindow_;
    PulseWaveform* waveform_;
    QLabel* problem_;
};

}  // namespace ostrel::ui
