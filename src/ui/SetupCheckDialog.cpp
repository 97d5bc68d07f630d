// Runs the setup check off the window's thread and shows its report row by row.
#include "ui/SetupCheckDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/StateLight.h"

namespace ostrel::ui {
namespace {

// The report's width in average characters, and how many lines show before it scrolls.
constexpr int kTextColumns = 90;
constexpr int kTextLines = 24;

// A verdict drawn as the state light draws a state, named by its word for screen readers.
class VerdictLight : public QWidget {
public:
    VerdictLight(check::Verdict verdict, QWidget* parent) : QWidget(parent), colour_(verdictColour(verdict)) {
        const int side = fontMetrics().height();
        setFixedSize(side, side);
        const QString word = QString::fromLatin1(check::verdictName(verdict));
        setAccessibleName(word);
        setToolTip(word);
    }

protected:
    void paintEvent(QPaintEvent*) override { paintLight(*this, colour_); }

private:
    status::LightColour colour_;
};

QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// One check: light, verdict word and name on the left; the finding, and below it the fix
// in a fixed-width face with its own Copy button.
void addRow(QGridLayout& grid, int row, const check::CheckLine& line, QWidget* parent) {
    auto* light = new VerdictLight(line.verdict, parent);
    auto* name = new QLabel(QStringLiteral("%1 %2").arg(QString::fromLatin1(check::verdictName(line.verdict)),
                                                        QString::fromStdString(line.check)),
                            parent);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    grid.addWidget(light, row, 0, Qt::AlignTop);
    grid.addWidget(name, row, 1, Qt::AlignTop);
    grid.addWidget(wrappedLabel(QString::fromStdString(line.found), parent), row, 2);
    if (line.fix.empty())
        return;
    const QString fix = QString::fromStdString(line.fix);
    auto* fixText = wrappedLabel(fix, parent);
    fixText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fixText->setAccessibleName(QObject::tr("Fix for %1").arg(QString::fromStdString(line.check)));
    auto* copy = new QPushButton(QObject::tr("Copy fix"), parent);
    copy->setAccessibleName(QObject::tr("Copy the fix for %1").arg(QString::fromStdString(line.check)));
    QObject::connect(copy, &QPushButton::clicked, parent, [fix] { QGuiApplication::clipboard()->setText(fix); });
    grid.addWidget(fixText, row + 1, 2);
    grid.addWidget(copy, row + 1, 3, Qt::AlignTop);
}

}  // namespace

status::LightColour verdictColour(check::Verdict verdict) {
    switch (verdict) {
        case check::Verdict::Ok:
            return status::LightColour::Green;
        case check::Verdict::Warn:
            return status::LightColour::Amber;
        case check::Verdict::Fail:
            return status::LightColour::Red;
    }
    return status::LightColour::Red;
}

SetupCheckDialog::SetupCheckDialog(QWidget* owner, Check runCheck)
    : QDialog(owner),
      waiting_(new QLabel(tr("Checking the port, priority, clock and wake-up latency (about two seconds)..."), this)),
      rows_(new QVBoxLayout),
      copy_(new QPushButton(tr("&Copy"), this)) {
    setWindowTitle(tr("Check setup"));
    waiting_->setWordWrap(true);
    copy_->setEnabled(false);

    // The rows scroll up and down, never sideways: their text wraps to the window's width.
    auto* page = new QWidget;
    page->setLayout(rows_);
    rows_->addWidget(waiting_);
    rows_->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(page);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QFontMetrics metrics(font());
    scroll->setMinimumSize(metrics.averageCharWidth() * kTextColumns, metrics.lineSpacing() * kTextLines);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(copy_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(copy_, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(reportText_); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);

    worker_ = std::thread([this, runCheck = std::move(runCheck)] {
        const check::CheckReport report = runCheck();
        // Delivered on the window's thread; dropped if the dialog is gone by then.
        QMetaObject::invokeMethod(
            this, [this, report] { showReport(report); }, Qt::QueuedConnection);
    });
}

SetupCheckDialog::~SetupCheckDialog() {
    if (worker_.joinable())
        worker_.join();
}

void SetupCheckDialog::showReport(const check::CheckReport& report) {
    waiting_->hide();
    auto* grid = new QGridLayout;
    grid->setColumnStretch(2, 1);
    QWidget* page = waiting_->parentWidget();
    int row = 0;
    for (const check::CheckLine& line : report.lines) {
        addRow(*grid, row, line, page);
        row += 2;
    }
    rows_->insertLayout(0, grid);
    reportText_ = QString::fromStdString(check::reportText(report));
    copy_->setEnabled(true);
    copy_->setDefault(true);
    finished_ = true;
}

}  // namespace ostrel::ui
