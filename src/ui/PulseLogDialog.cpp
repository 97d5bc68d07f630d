// Reads today's pulse log through the OS layer and shows it as the report's picture.
#include "ui/PulseLogDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "report/DayFiles.h"
#include "report/PulseLogRows.h"

namespace ostrel::ui {
namespace {

constexpr std::int64_t kHourNs = 3'600'000'000'000;
constexpr QSize kViewMinimum(800, 450);  // half the size --report draws

}  // namespace

ReportView::ReportView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kViewMinimum);
    // paintEvent covers the whole widget with its image, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("The pulse log as a picture"));
}

void ReportView::showPicture(report::ReportPicture picture) {
    // Moved in before the figures are read: from here on they come from the member, as the
    // parameter has been emptied.
    picture_ = std::move(picture);
    const report::PulseFigures& figures = picture_.figures;
    // What the header says, for a screen reader.
    setAccessibleDescription(QStringLiteral("%1 edges sent, %2 missed; %3 pre-triggers sent, %4 missed; %5 failed "
                                            "calls; port lost %6 times.")
                                 .arg(figures.edge.count)
                                 .arg(figures.edge.missed)
                                 .arg(figures.preTrigger.count)
                                 .arg(figures.preTrigger.missed)
                                 .arg(figures.failed)
                                 .arg(figures.portLost));
    // A null image has size 0 by 0, so the size check in paintEvent fails and the new picture is
    // drawn there, once, when the widget is next painted.
    drawn_ = QImage();
    update();
}

void ReportView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // In device pixels: 800 by 450 at a ratio of 1.5 makes an image of 1200 by 675.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // One test for both reasons to draw again, a new size and a new picture. Other repaints, as
    // after being uncovered, only copy the image.
    if (drawn_.size() != pixels) {
        drawn_ = QImage(pixels, QImage::Format_RGB32);
        drawn_.setDevicePixelRatio(ratio);
        // Lives in this block so that it has finished with the image before the image is copied to
        // the widget.
        QPainter painter(&drawn_);
        report::drawPulseReport(painter, QSizeF(size()), picture_);
    }
    QPainter(this).drawImage(0, 0, drawn_);
}

// Fills `picture` on failure too, so the caller always has something to show beside the reason.
std::optional<std::string> loadTodaysLog(os::WholeFiles& files, const os::PulseLogFolder& logs,
                                         const os::UtcSample& now, bool wholeDay, report::ReportPicture& picture) {
    const std::string path = logs.dayFilePath(now);
    // Drops the seconds since midnight: with days of 86400 seconds, 259205 becomes 259200.
    const os::UtcSample midnight{now.seconds - now.seconds % os::UtcSample::kSecondsPerDay, 0};
    const os::UtcSample start = wholeDay ? midnight : os::UtcSample::fromNanoseconds(now.totalNanoseconds() - kHourNs);
    const os::UtcSample end = wholeDay ? os::UtcSample{midnight.seconds + os::UtcSample::kSecondsPerDay, 0} : now;
    std::vector<report::LogRead> days;
    std::vector<os::FileIdentity> inputs;
    std::optional<std::string> failure;
    os::FileRead file = files.read(path, report::kDayFileLimitBytes);
    if (file.outcome == os::FileRead::Outcome::Failed)
        failure = path + ": " + file.reason;
    // Missing: nothing logged yet today, an empty picture rather than a failure.
    if (file.outcome == os::FileRead::Outcome::Read) {
        // A file that was read can still be refused by the parser; then its reason is returned and
        // `days` stays empty.
        report::LogRead day = report::readPulseLog(file.bytes, path);
        if (day.refusal)
            failure = day.refusal;
        else
            days.push_back(std::move(day));
        // Noted for a refused file as well, since it was read for this picture all the same.
        inputs.push_back(file.identity);
    }
    // Built even without any rows, so an empty picture still covers the period asked for.
    picture = report::reportPicture(report::joinPeriod(days, start, end), start, end);
    picture.sources = path;
    picture.inputs = std::move(inputs);
    return failure;
}

// The files, the log folder and the clock are kept by reference and have to outlive the dialog.
// The widgets and the timer are its children, which Qt deletes with it.
PulseLogDialog::PulseLogDialog(QWidget* owner, os::WholeFiles& files, const os::PulseLogFolder& logs,
                               os::UtcClock& clock, std::string host)
    : QDialog(owner),
      files_(files),
      logs_(logs),
      clock_(clock),
      host_(std::move(host)),
      view_(new ReportView(this)),
      wholeDay_(new QCheckBox(tr("&Whole day"), this)),
      status_(new QLabel(this)),
      save_(new QPushButton(tr("&Save picture…"), this)),
      timer_(new QTimer(this)) {
    setWindowTitle(tr("Pulse log"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(save_, QDialogButtonBox::ActionRole);
    // The Close button has the reject role, so a click on it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { askAndSave(); });
    connect(wholeDay_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    auto* row = new QHBoxLayout;
    row->addWidget(wholeDay_);
    row->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Comes last, as it uses the check box, the status line, the view and the timer; it also
    // starts the timer for the first time.
    refresh();
}

QString PulseLogDialog::statusText() const { return status_->text(); }

// Runs from the constructor, from the check box and from the timer, on the GUI thread each time.
void PulseLogDialog::refresh() {
    report::ReportPicture picture;
    const std::optional<std::string> failure =
        loadTodaysLog(files_, logs_, clock_.now(), wholeDay_->isChecked(), picture);
    // Set after loading, which replaces the whole picture and would wipe it.
    picture.host = host_;
    const QString period = wholeDay_->isChecked() ? tr("the whole day") : tr("the last hour");
    // Reads picture.sources, so it has to stay ahead of the move into the view.
    status_->setText(failure ? QString::fromStdString(*failure)
                             : QStringLiteral("%1, %2").arg(QString::fromStdString(picture.sources), period));
    view_->showPicture(std::move(picture));
    // Starting a running timer begins its interval anew, so a turn of the check box changes the
    // pace at once, and the wait counts from the end of this refresh.
    timer_->start(wholeDay_->isChecked() ? kDayRefreshMs : kHourRefreshMs);
}

// Saves what the view holds without reading the log again. The result stays in the status line
// until the next refresh overwrites it.
std::optional<std::string> PulseLogDialog::save(const std::string& path) {
    const std::optional<std::string> failure = report::savePulseReport(files_, path, view_->picture());
    status_->setText(QString::fromStdString(failure ? *failure : "saved " + path));
    return failure;
}

void PulseLogDialog::askAndSave() {
    // The timer keeps firing while this dialog is open, so the picture saved is the one shown when
    // the user confirms, not when the button was pressed.
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the picture"), QStringLiteral("pulses.png"),
                                                      tr("PNG image (*.png);;SVG drawing (*.svg)"));
    // An empty path means the user cancelled. The result of save() can be dropped, as the status
    // line already shows it.
    if (!path.isEmpty())
        save(path.toStdString());
}

}  // namespace ostrel::ui
