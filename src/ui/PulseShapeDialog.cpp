// Builds the pulse shape dialog and keeps its picture and message in step.
#include "ui/PulseShapeDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/PulseWaveform.h"

namespace ostrel::ui {
namespace {

constexpr os::ModemLines kLineChoices[] = {os::ModemLines::Dtr, os::ModemLines::Rts, os::ModemLines::DtrAndRts};
constexpr timing::PulseRest kRestChoices[] = {timing::PulseRest::Asserted, timing::PulseRest::Deasserted};

template <typename T, std::size_t N>
int indexOf(const T (&choices)[N], T value) {
    for (std::size_t i = 0; i < N; ++i)
        if (choices[i] == value)
            return static_cast<int>(i);
    return 0;
}

}  // namespace

PulseShapeDialog::PulseShapeDialog(const timing::PulseShape& shape, bool preTrigger, QWidget* parent)
    : QDialog(parent), preTrigger_(preTrigger) {
    setWindowTitle(tr("Pulse shape"));

    width_ = new QSpinBox(this);
    width_->setObjectName(QStringLiteral("width"));
    // One past the limit, so that a width too long can be typed and explained rather than cut silently.
    width_->setRange(0, static_cast<int>(timing::kMaxPulseWidth.count()) + 1);
    width_->setSuffix(tr(" ms"));
    width_->setSpecialValueText(tr("instant (0 ms)"));
    width_->setValue(static_cast<int>(shape.width.count()));

    lines_ = new QComboBox(this);
    lines_->setObjectName(QStringLiteral("line"));
    for (const os::ModemLines lines : kLineChoices)
        lines_->addItem(QString::fromLatin1(timing::pulseLinesName(lines)));
    lines_->setCurrentIndex(indexOf(kLineChoices, shape.lines));

    rest_ = new QComboBox(this);
    rest_->setObjectName(QStringLiteral("rest"));
    rest_->addItem(tr("asserted: the pulse de-asserts the line"));
    rest_->addItem(tr("de-asserted: the pulse asserts the line"));
    rest_->setCurrentIndex(indexOf(kRestChoices, shape.rest));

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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(waveform_);
    layout->addWidget(problem_);
    layout->addWidget(buttons);

    connect(width_, &QSpinBox::valueChanged, this, [this] { showChoice(); });
    connect(lines_, &QComboBox::currentIndexChanged, this, [this] { showChoice(); });
    connect(rest_, &QComboBox::currentIndexChanged, this, [this] { showChoice(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &PulseShapeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showChoice();
}

timing::PulseShape PulseShapeDialog::shape() const {
    return {std::chrono::milliseconds{width_->value()}, kLineChoices[lines_->currentIndex()],
            kRestChoices[rest_->currentIndex()]};
}

void PulseShapeDialog::accept() {
    if (timing::pulseShapeProblem(shape(), preTrigger_)) {
        showChoice();
        return;
    }
    QDialog::accept();
}

void PulseShapeDialog::showChoice() {
    waveform_->setShape(shape());
    const auto problem = timing::pulseShapeProblem(shape(), preTrigger_);
    problem_->setText(problem ? QString::fromStdString(*problem) : QString());
    problem_->setVisible(problem.has_value());
    // The message takes room of its own: the window grows to keep the picture and the fields whole.
    layout()->activate();
    const int needed =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : layout()->totalSizeHint().height();
    if (height() < needed)
        resize(width(), needed);
}

}  // namespace ostrel::ui
