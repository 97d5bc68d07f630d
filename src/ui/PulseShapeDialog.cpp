// Builds the pulse schedule and shape dialog and keeps its picture and message in step.
#include "ui/PulseShapeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/PulseWaveform.h"

namespace ostrel::ui {
namespace {

// The position of a value in each of these tables is also its row in the matching combo box: the
// constructor fills the boxes in this order, and shape() and schedule() turn the current row back
// into a value by indexing here. Row 2 of the line box, for example, reads back as DtrAndRts.
constexpr os::ModemLines kLineChoices[] = {os::ModemLines::Dtr, os::ModemLines::Rts, os::ModemLines::DtrAndRts};
constexpr timing::PulseRest kRestChoices[] = {timing::PulseRest::Asserted, timing::PulseRest::Deasserted};
constexpr timing::TimeScale kScaleChoices[] = {timing::TimeScale::Utc, timing::TimeScale::Tai, timing::TimeScale::Gps};

// Finds the row to select for a value by a linear search; the array's size comes from its type, so
// a longer table needs no change here.
template <typename T, std::size_t N>
int indexOf(const T (&choices)[N], T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i] == value)
            return static_cast<int>(i);
    // A value missing from the table selects the first row, and the dialog then gives back that
    // first choice instead of the value it was handed.
    return 0;
}

}  // namespace

// Every widget is built and filled before a signal is connected, because showChoice() reads nearly
// all of them and would otherwise run on pointers not yet set.
PulseShapeDialog::PulseShapeDialog(const timing::PulseShape& shape, const timing::PulseSchedule& schedule,
                                   bool preTrigger, std::int64_t taiOffsetSeconds, QWidget* parent)
    : QDialog(parent), preTrigger_(preTrigger), taiOffsetSeconds_(taiOffsetSeconds), given_(schedule) {
    setWindowTitle(tr("Pulse schedule and shape"));

    width_ = new QSpinBox(this);
    width_->setObjectName(QStringLiteral("width"));
    // One past the limit, so that a width too long can be typed and explained rather than cut silently.
    width_->setRange(0, static_cast<int>(timing::kMaxPulseWidth.count()) + 1);
    width_->setSuffix(tr(" ms"));
    // Qt shows this text in place of the number at the spin box's minimum, which is why the range
    // has to start at 0.
    width_->setSpecialValueText(tr("instant (0 ms)"));
    // The range must be set first, since setValue() clamps to it: a width far past the limit shows
    // as the limit plus one, which is still too long.
    width_->setValue(static_cast<int>(shape.width.count()));

    lines_ = new QComboBox(this);
    lines_->setObjectName(QStringLiteral("line"));
    for (const os::ModemLines lines : kLineChoices)
        lines_->addItem(QString::fromLatin1(timing::pulseLinesName(lines)));
    lines_->setCurrentIndex(indexOf(kLineChoices, shape.lines));

    rest_ = new QComboBox(this);
    rest_->setObjectName(QStringLiteral("rest"));
    // These two texts are written by hand in the order of kRestChoices; swapping one without the
    // other would invert the rest level chosen.
    rest_->addItem(tr("asserted: the pulse de-asserts the line"));
    rest_->addItem(tr("de-asserted: the pulse asserts the line"));
    rest_->setCurrentIndex(indexOf(kRestChoices, shape.rest));

    // Each period is listed by its name in the settings file, and carries its length.
    period_ = new QComboBox(this);
    period_->setObjectName(QStringLiteral("period"));
    for (const std::chrono::milliseconds period : timing::kPulsePeriods)
        period_->addItem(QString::fromStdString(timing::periodName(period)), QVariant::fromValue(period.count()));
    // The search uses the same count() type as the stored item data, and gives -1 for a period
    // that is not in the list.
    int periodIndex = period_->findData(QVariant::fromValue(schedule.period.count()));
    if (periodIndex < 0) {
        // Kept as given, for the door to explain, rather than replaced by another.
        period_->addItem(QString::fromStdString(timing::periodName(schedule.period)),
                         QVariant::fromValue(schedule.period.count()));
        periodIndex = period_->count() - 1;
    }
    period_->setCurrentIndex(periodIndex);

    offset_ = new QLineEdit(QString::fromStdString(timing::offsetName(schedule.offset)), this);
    offset_->setObjectName(QStringLiteral("offset"));
    offset_->setToolTip(QString::fromStdString(timing::offsetWords()));

    scale_ = new QComboBox(this);
    scale_->setObjectName(QStringLiteral("scale"));
    for (const timing::TimeScale scale : kScaleChoices)
        scale_->addItem(QString::fromLatin1(timing::timeScaleName(scale)));
    scale_->setCurrentIndex(indexOf(kScaleChoices, schedule.scale));

    hold_ = new QCheckBox(tr("&Hold while the clock is not trusted"), this);
    hold_->setObjectName(QStringLiteral("hold"));
    hold_->setChecked(schedule.holdUnsynchronized);
    holdAbove_ = new QSpinBox(this);
    holdAbove_->setObjectName(QStringLiteral("holdAbove"));
    // One past each end, as the width: a bound out of range is explained, not cut.
    holdAbove_->setRange(0, static_cast<int>(timing::kMaxHoldAboveError.count()) + 1);
    holdAbove_->setSuffix(tr(" ms"));
    holdAbove_->setValue(static_cast<int>(schedule.holdAboveError.count()));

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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(waveform_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);

    // Connected only now, so that filling the fields above does not trigger a refresh for each;
    // the single call at the end draws the first state.
    connect(width_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    connect(holdAbove_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    for (QComboBox* choice : {lines_, rest_, period_, scale_})
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { showChoice(); });
    connect(offset_, &QLineEdit::textChanged, this, [this] { showChoice(); });
    connect(hold_, &QCheckBox::toggled, this, [this] { showChoice(); });
    // OK goes through the override, which can refuse; Cancel goes straight to reject() and is not
    // checked.
    connect(buttons, &QDialogButtonBox::accepted, this, &PulseShapeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showChoice();
}

// Indexing without a check relies on each box having a current row, which holds because the
// constructor fills them and selects one.
timing::PulseShape PulseShapeDialog::shape() const {
    return {std::chrono::milliseconds{width_->value()}, kLineChoices[lines_->currentIndex()],
            kRestChoices[rest_->currentIndex()]};
}

// Empty when the trimmed text does not parse, which problem() reports and schedule() covers with
// the offset given at the start.
std::optional<std::chrono::microseconds> PulseShapeDialog::offset() const {
    return timing::parseOffset(offset_->text().trimmed().toStdString());
}

// Starts from the schedule given, so anything in it without a field here passes through unchanged.
// While the offset text is half typed, the picture keeps using the given offset.
timing::PulseSchedule PulseShapeDialog::schedule() const {
    timing::PulseSchedule chosen = given_;
    chosen.period = std::chrono::milliseconds{period_->currentData().toLongLong()};
    chosen.offset = offset().value_or(given_.offset);
    chosen.scale = kScaleChoices[scale_->currentIndex()];
    chosen.holdUnsynchronized = hold_->isChecked();
    chosen.holdAboveError = std::chrono::milliseconds{holdAbove_->value()};
    return chosen;
}

// The door's checks in the door's order: the shape, the schedule with it, then
// the time scale with the kernel's TAI offset.
std::optional<std::string> PulseShapeDialog::problem() const {
    if (auto problem = timing::pulseShapeProblem(shape(), preTrigger_))
        return problem;
    // Has to be asked separately, before the schedule: schedule() puts the given offset in place
    // of one that does not parse, so the check below would not notice it.
    if (!offset())
        return "The offset must be " + timing::offsetWords() + ".";
    if (auto problem = timing::scheduleProblem(schedule(), shape(), preTrigger_))
        return problem;
    return timing::timeScaleProblem(schedule().scale, taiOffsetSeconds_);
}

void PulseShapeDialog::accept() {
    if (problem()) {
        showChoice();
        return;
    }
    QDialog::accept();
}

// Runs after each change of a field: it reads the whole choice again, hands it to the picture,
// then sets or hides the message. The size is worked out last because the message's text and
// visibility affect it.
void PulseShapeDialog::showChoice() {
    holdAbove_->setEnabled(hold_->isChecked());
    waveform_->setChoice({shape(), schedule(), preTrigger_});
    const auto problem = this->problem();
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    problem_->setVisible(problem.has_value());
    // The message takes room of its own: the window grows to keep the picture and the fields whole.
    layout()->activate();
    // The message wraps, so the height needed can depend on the present width; the plain size hint
    // serves when the layout has no such dependence.
    const int needed =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    // Only ever grows. At 400 px high with 430 needed it becomes 430, and stays there once the
    // message goes, so the window does not jump while someone types.
    if (height() < needed)
        resize(width(), needed);
}

}  // namespace ostrel::ui
