// Builds the start-at dialog and checks its time with the command line's own parser.
#include "ui/StartAtDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace ostrel::ui {
namespace {

// As many pulses as the command line's --count takes.
constexpr int kMostPulses = 999'999'999;

}  // namespace

StartAtDialog::StartAtDialog(QWidget* parent, std::function<os::UtcSample()> now)
    : QDialog(parent), now_(std::move(now)) {
    setWindowTitle(tr("Start at"));

    time_ = new QLineEdit(this);
    time_->setObjectName(QStringLiteral("time"));
    time_->setPlaceholderText(tr("12:00:00 or 2026-12-16T12:00:00Z"));
    // A line edit's size hint is a fixed count of characters, narrower than the
    // hint: the field is made wide enough to show it whole, in any font.
    QStyleOptionFrame frame;
    frame.initFrom(time_);
    frame.lineWidth = time_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, time_);
    const QMargins margins = time_->textMargins();
    constexpr int kLineEditSideMargins = 4;  // QLineEdit's own 2 px on either side of the text
    const int hintWidth = time_->fontMetrics().horizontalAdvance(time_->placeholderText()) + kLineEditSideMargins +
                          margins.left() + margins.right();
    time_->setMinimumWidth(
        time_->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &frame, QSize(hintWidth, time_->fontMetrics().height()), time_)
            .width());
    time_->setToolTip(
        tr("UTC. A time of day means its next occurrence; the first pulse leaves at the first place "
           "of the schedule at or after it."));

    count_ = new QSpinBox(this);
    count_->setObjectName(QStringLiteral("count"));
    count_->setRange(0, kMostPulses);
    count_->setSpecialValueText(tr("no end"));
    count_->setSuffix(tr(" pulses"));
    count_->setValue(0);

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setWordWrap(true);
    problem_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow(tr("First pulse &at (UTC):"), time_);
    form->addRow(tr("&End after:"), count_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);

    connect(time_, &QLineEdit::textChanged, problem_, &QWidget::hide);
    connect(buttons, &QDialogButtonBox::accepted, this, &StartAtDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

std::optional<pulse::StartTime> StartAtDialog::start() const {
    return pulse::parseStartTime(time_->text().trimmed().toStdString());
}

std::uint64_t StartAtDialog::count() const { return static_cast<std::uint64_t>(count_->value()); }

void StartAtDialog::accept() {
    if (!start()) {
        problem_->setText(
            tr("'%1' is not %2.").arg(time_->text().trimmed(), QString::fromStdString(pulse::startTimeWords())));
        problem_->show();
        return;
    }
    // Without a clock, nothing is past: the epoch comes before every date that reads.
    if (const std::optional<std::string> refusal = pulse::startTimeRefusal(*start(), now_ ? now_() : os::UtcSample{})) {
        problem_->setText(QString::fromStdString(*refusal));
        problem_->show();
        return;
    }
    QDialog::accept();
}

}  // namespace ostrel::ui
