// Builds the pulse schedule and shape dialog and keeps its picture and message in step.
#include "ui/PulseShapeDialog.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "run/RunDoor.h"
#include "settings/PulseSettings.h"
#include "ui/PulseWaveform.h"

namespace ostrel::ui {
namespace {

// Dereferences the lookup without a test, so `name` must be a key that the settings table knows;
// the callers here pass names written out in this file.
const settings::ValueKey& keyNamed(const char* name) { return *settings::valueKeyNamed(name); }

// A field for a whole number of `key`'s: one past each end of its range (but
// none below 0), so that a value out of range can be typed and explained
// rather than cut silently.
QSpinBox* numberField(const settings::ValueKey& key, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    // A key without a range falls back to a default ValueRange, whose ends then bound the field.
    const settings::ValueRange range = key.range.value_or(settings::ValueRange{});
    // A range of 5 to 100 gives a field of 4 to 101, and one of 0 to 100 gives 0 to 101. Both ends
    // must fit an int, which is what QSpinBox takes.
    field->setRange(static_cast<int>(std::max<std::int64_t>(range.minimum - 1, 0)),
                    static_cast<int>(range.maximum + 1));
    return field;
}

// A list of `key`'s choices, each carrying its text in the file and shown by
// it, or by its caption where `captions` gives one; the one `values` holds is
// current, added when it is none of them, to be kept as given for the door to explain.
QComboBox* choiceBox(const settings::ValueKey& key, const settings::PulseSettings& values, QWidget* parent,
                     const QStringList& captions = {}) {
    auto* box = new QComboBox(parent);
    const std::vector<std::string> choices = key.choices();
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const QString word = QString::fromStdString(choices[i]);
        // Captions are matched to choices by position alone, so they must be listed in the order
        // of key.choices(); past the end of a shorter list the word itself is shown. The word
        // always goes in as the item's data, which is what choice() reads back, so a caption can
        // be reworded or translated freely.
        box->addItem(i < static_cast<std::size_t>(captions.size()) ? captions[static_cast<qsizetype>(i)] : word, word);
    }
    const QString current = QString::fromStdString(key.write(values));
    // The search is by data, not by shown text, so a caption does not hide a match.
    if (box->findData(current) < 0)
        box->addItem(current, current);
    box->setCurrentIndex(box->findData(current));
    return box;
}

}  // namespace

// Creates the fields and gives them their values first, then connects their signals, and only then
// calls showChoice(). That order matters: showChoice() reads every field and writes to waveform_
// and problem_, so a signal connected earlier could reach pointers that are not yet set.
PulseShapeDialog::PulseShapeDialog(const pulse::PulseShape& shape, const pulse::PulseSchedule& schedule,
                                   bool preTrigger, std::int64_t taiOffsetSeconds, QWidget* parent,
                                   const TimeMessageChoice& timeMessage)
    : QDialog(parent),
      preTrigger_(preTrigger),
      taiOffsetSeconds_(taiOffsetSeconds),
      given_(schedule),
      givenMessage_(timeMessage) {
    setWindowTitle(tr("Pulse schedule and shape"));

    // The keys write their text from a whole PulseSettings, so the arguments are gathered into one
    // here. The loopback is not among them: its list starts at the default of PulseSettings until
    // setLoopback() is called.
    settings::PulseSettings given;
    given.shape = shape;
    given.schedule = schedule;
    given.timeMessage = timeMessage.format;
    given.baud = timeMessage.baud;
    given.messageDelay = timeMessage.delay;

    width_ = numberField(keyNamed("PulseWidth"), this);
    width_->setObjectName(QStringLiteral("width"));
    width_->setSuffix(tr(" ms"));
    // Qt shows this text in place of the number when the field is at its minimum. It is true only
    // while that minimum is 0, which numberField gives for a range that starts at 0 or 1.
    width_->setSpecialValueText(tr("instant (0 ms)"));
    // QSpinBox clamps what it is given: a width beyond the field shows as the field's upper end,
    // one past the key's range.
    width_->setValue(static_cast<int>(shape.width.count()));

    lines_ = choiceBox(keyNamed("PulseLine"), given, this);
    lines_->setObjectName(QStringLiteral("line"));

    // The two captions must stay in the order in which the key lists its choices, or each would
    // describe the other's level.
    rest_ = choiceBox(keyNamed("PulseRest"), given, this,
                      {tr("asserted: the pulse de-asserts the line"), tr("de-asserted: the pulse asserts the line")});
    rest_->setObjectName(QStringLiteral("rest"));

    // Each period is listed by its name in the settings file.
    period_ = choiceBox(keyNamed("Period"), given, this);
    period_->setObjectName(QStringLiteral("period"));

    // Written by the same key that offset() reads with, so the text that stands here at first is
    // in the form the key expects back.
    offset_ = new QLineEdit(QString::fromStdString(keyNamed("Offset").write(given)), this);
    offset_->setObjectName(QStringLiteral("offset"));
    offset_->setToolTip(QString::fromStdString(keyNamed("Offset").accepted()));

    scale_ = choiceBox(keyNamed("TimeScale"), given, this);
    scale_->setObjectName(QStringLiteral("scale"));

    hold_ = new QCheckBox(tr("&Hold while the clock is not trusted"), this);
    hold_->setObjectName(QStringLiteral("hold"));
    hold_->setChecked(schedule.holdUnsynchronized);
    holdAbove_ = numberField(keyNamed("HoldAboveErrorMs"), this);
    holdAbove_->setObjectName(QStringLiteral("holdAbove"));
    holdAbove_->setSuffix(tr(" ms"));
    holdAbove_->setValue(static_cast<int>(schedule.holdAboveError.count()));

    sentences_ = choiceBox(keyNamed("TimeMessage"), given, this);
    sentences_->setObjectName(QStringLiteral("message"));
    sentences_->setToolTip(tr("The NMEA sentences written on the port's data line after each whole second's pulse"));
    baud_ = choiceBox(keyNamed("Baud"), given, this);
    baud_->setObjectName(QStringLiteral("baud"));
    messageDelay_ = numberField(keyNamed("MessageDelay"), this);
    messageDelay_->setObjectName(QStringLiteral("messageDelay"));
    messageDelay_->setSuffix(tr(" ms"));
    messageDelay_->setValue(static_cast<int>(timeMessage.delay.count()));
    talker_ = choiceBox(keyNamed("Talker"), given, this);
    talker_->setObjectName(QStringLiteral("talker"));
    position_ = new QLineEdit(QString::fromStdString(keyNamed("Position").write(given)), this);
    position_->setObjectName(QStringLiteral("position"));
    position_->setToolTip(QString::fromStdString(keyNamed("Position").accepted()));
    // The input that the pulse line is wired back to, named with its pin on a DB-9 port.
    loopback_ = choiceBox(keyNamed("Loopback"), given, this,
                          {tr("none"), tr("DCD (pin 1)"), tr("DSR (pin 6)"), tr("CTS (pin 8)"), tr("RI (pin 9)")});
    loopback_->setObjectName(QStringLiteral("loopback"));
    loopback_->setToolTip(
        tr("A jumper from the pulse line back to an input: DTR (pin 4) to DCD (pin 1) or DSR (pin "
           "6), RTS (pin 7) to CTS (pin 8). Each pulse is then seen on the wire."));
    echoWindow_ = numberField(keyNamed("EchoWindowMs"), this);
    echoWindow_->setObjectName(QStringLiteral("echoWindow"));
    echoWindow_->setSuffix(tr(" ms"));
    // Shown in place of 0, as long as 0 is the field's minimum.
    echoWindow_->setSpecialValueText(tr("from the port's kind"));
    echoWindow_->setValue(0);

    waveform_ = new PulseWaveform(this);
    waveform_->setObjectName(QStringLiteral("waveform"));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("&Width:"), width_);
    form->addRow(tr("&Line:"), lines_);
    form->addRow(tr("&Rest level:"), rest_);
    form->addRow(tr("&Period:"), period_);
    form->addRow(tr("&Offset:"), offset_);
    form->addRow(tr("Time &scale:"), scale_);
    form->addRow(hold_);
    form->addRow(tr("...or its &error bound is above:"), holdAbove_);
    form->addRow(tr("Time &message:"), sentences_);
    form->addRow(tr("&Baud:"), baud_);
    form->addRow(tr("Message &delay:"), messageDelay_);
    form->addRow(tr("&Talker:"), talker_);
    form->addRow(tr("Posit&ion:"), position_);
    form->addRow(tr("Loop&back:"), loopback_);
    form->addRow(tr("Echo wi&ndow:"), echoWindow_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(waveform_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);

    connect(width_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    connect(holdAbove_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    connect(messageDelay_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    connect(position_, &QLineEdit::textChanged, this, [this] { showChoice(); });
    connect(echoWindow_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    for (QComboBox* choice : {lines_, rest_, period_, scale_, sentences_, baud_, talker_, loopback_})
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { showChoice(); });
    connect(offset_, &QLineEdit::textChanged, this, [this] { showChoice(); });
    connect(hold_, &QCheckBox::toggled, this, [this] { showChoice(); });
    // Ok goes to this class's accept(), which can keep the dialog open; Cancel closes it without
    // any check.
    connect(buttons, &QDialogButtonBox::accepted, this, &PulseShapeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The values were set before the signals were connected, so the first picture, message and
    // enabled fields have to be asked for here.
    showChoice();
}

// Each list's choice read by its key's row, over what was given.
settings::PulseSettings PulseShapeDialog::choice() const {
    settings::PulseSettings chosen;
    // Starting from the given schedule keeps whatever it holds that no field here sets.
    chosen.schedule = given_;
    for (const auto& [box, key] :
         {std::pair{lines_, "PulseLine"}, std::pair{rest_, "PulseRest"}, std::pair{period_, "Period"},
          std::pair{scale_, "TimeScale"}, std::pair{sentences_, "TimeMessage"}, std::pair{baud_, "Baud"},
          std::pair{talker_, "Talker"}, std::pair{loopback_, "Loopback"}})
        keyNamed(key).read(box->currentData().toString().toStdString(), chosen);
    chosen.shape.width = std::chrono::milliseconds{width_->value()};
    // An offset that does not read, such as one half typed, leaves the given one in force, so the
    // picture still has something to draw. problem() asks offset() itself and so still notices.
    chosen.schedule.offset = offset().value_or(given_.offset);
    chosen.schedule.holdUnsynchronized = hold_->isChecked();
    chosen.schedule.holdAboveError = std::chrono::milliseconds{holdAbove_->value()};
    chosen.messageDelay = std::chrono::milliseconds{messageDelay_->value()};
    // Only a text that does not read falls back to the given position. An empty field reads as an
    // inner "none", which value_or passes on, so clearing the field does remove the position.
    chosen.timeMessage.position = position().value_or(givenMessage_.format.position);
    chosen.echoWindow = std::chrono::milliseconds{echoWindow_->value()};
    return chosen;
}

// Goes through the key's word, as the lists in the constructor do. The fields are already
// connected here, so each value that really changes runs showChoice() again.
void PulseShapeDialog::setLoopback(pulse::Loopback loopback, std::chrono::milliseconds echoWindow) {
    settings::PulseSettings given;
    given.loopback = loopback;
    const QString word = QString::fromStdString(keyNamed("Loopback").write(given));
    if (loopback_->findData(word) < 0)
        loopback_->addItem(word, word);
    loopback_->setCurrentIndex(loopback_->findData(word));
    echoWindow_->setValue(static_cast<int>(echoWindow.count()));
}

pulse::Loopback PulseShapeDialog::loopback() const { return choice().loopback; }

std::chrono::milliseconds PulseShapeDialog::echoWindow() const { return choice().echoWindow; }

pulse::PulseShape PulseShapeDialog::shape() const { return choice().shape; }

// Reads into a scratch PulseSettings, of which only the offset is used. Blanks around the text are
// dropped first.
std::optional<std::chrono::microseconds> PulseShapeDialog::offset() const {
    settings::PulseSettings read;
    if (!keyNamed("Offset").read(offset_->text().trimmed().toStdString(), read))
        return std::nullopt;
    return read.schedule.offset;
}

pulse::PulseSchedule PulseShapeDialog::schedule() const { return choice().schedule; }

TimeMessageChoice PulseShapeDialog::timeMessage() const {
    const settings::PulseSettings chosen = choice();
    return {chosen.timeMessage, chosen.baud, chosen.messageDelay};
}

// The outer optional says whether the text reads, the inner one whether there is a position;
// callers must not fold the two together.
std::optional<std::optional<message::Position>> PulseShapeDialog::position() const {
    settings::PulseSettings read;
    if (!keyNamed("Position").read(position_->text().trimmed().toStdString(), read))
        return std::nullopt;
    return read.timeMessage.position;
}

// The door's checks in the door's order: the shape, the schedule with it, then
// the time scale with the kernel's TAI offset.
std::optional<std::string> PulseShapeDialog::problem() const {
    if (auto problem = pulse::pulseShapeProblem(shape(), preTrigger_))
        return problem;
    // Whether a port is named is the door's to judge at Start.
    if (auto problem = pulse::loopbackProblem(loopback(), shape().lines, true))
        return problem;
    if (echoWindow() > pulse::kMaxEchoWindow)
        return "The echo window must be " + keyNamed("EchoWindowMs").accepted() + ".";
    // Must come before the schedule's check: schedule() would hold the given offset in place of
    // the unreadable text, and that one could pass.
    if (!offset())
        return "The offset must be " + keyNamed("Offset").accepted() + ".";
    if (auto problem = pulse::scheduleProblem(schedule(), shape(), preTrigger_))
        return problem;
    std::optional<std::string> problem = pulse::timeScaleProblem(schedule().scale, taiOffsetSeconds_);
    // The fitter only rewords a refusal that is already there; it returns a plain string, so it
    // cannot turn a refusal into consent.
    if (problem && fitFix_)
        problem = fitFix_(*problem);
    if (problem)
        return problem;
    return timeMessageProblem();
}

// The constructor has already shown its message without a fitter, so the message is worked out
// again with the new one.
void PulseShapeDialog::setFixFitter(FixFitter fit) {
    fitFix_ = std::move(fit);
    showChoice();
}

// The door's check of the message against the schedule and the shape; the
// port and 1 PPS that it needs are the window's, checked at Start.
std::optional<std::string> PulseShapeDialog::timeMessageProblem() const {
    const settings::PulseSettings chosen = choice();
    // With no sentences to send, the position is not judged, so an unreadable one does not block
    // the dialog while its field is disabled.
    if (chosen.timeMessage.sentences == message::Sentences::None)
        return std::nullopt;
    // Tested before the run is put together, because choice() would quietly use the given position
    // instead.
    if (!position())
        return "The position must be " + keyNamed("Position").accepted() + ".";
    settings::PulseSettings run = chosen;
    run.port = "port";
    run.pps = 1;
    // Pre-trig is not a field of this dialog, so choice() does not carry it; it is added here as
    // the 1 or 0 of the settings.
    run.preTrigger = preTrigger_ ? 1 : 0;
    return run::admitRun(run).refusal;
}

void PulseShapeDialog::accept() {
    // Judged afresh at this moment rather than taken from the label's text. On a problem
    // QDialog::accept() is not reached, so exec() does not return.
    if (problem()) {
        showChoice();
        return;
    }
    QDialog::accept();
}

// The one path by which any change reaches the screen. It reads the whole choice anew each time,
// so the order in which fields change does not matter.
void PulseShapeDialog::showChoice() {
    // Disabling a field only stops typing: choice() still reads its value, so the bound survives
    // switching the hold off and on.
    holdAbove_->setEnabled(hold_->isChecked());
    const bool message = choice().timeMessage.sentences != message::Sentences::None;
    for (QWidget* field : std::initializer_list<QWidget*>{baud_, messageDelay_, talker_, position_})
        field->setEnabled(message);
    // The picture is updated even when the choice has a problem, so it can show a train that would
    // be refused.
    waveform_->setChoice({shape(), schedule(), preTrigger_});
    const auto problem = this->problem();
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    // Hidden when there is nothing to say, so that the layout counts no room for it in the height
    // worked out below.
    problem_->setVisible(problem.has_value());
    // The message takes room of its own: the window grows to keep the picture and the fields whole.
    layout()->activate();
    // The message wraps, so the height needed can depend on the width: a narrower window breaks it
    // into more lines. The current width is kept and only the height is asked for.
    const int needed =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    // Grows only. If 520 px are needed at a height of 480, the window becomes 520 high and stays
    // so once the message is gone, rather than jumping while the user types.
    if (height() < needed)
        resize(width(), needed);
}

}  // namespace ostrel::ui
