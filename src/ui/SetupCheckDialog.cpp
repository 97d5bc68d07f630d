// Runs the setup check off the window's thread and shows its report.
#include "ui/SetupCheckDialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ostrel::ui {
namespace {

constexpr int kTextColumns = 110;
constexpr int kTextLines = 16;

}  // namespace

SetupCheckDialog::SetupCheckDialog(QWidget* owner, Check runCheck)
    : QDialog(owner), text_(new QPlainTextEdit(this)), copy_(new QPushButton(tr("&Copy"), this)) {
    setWindowTitle(tr("Check setup"));
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics metrics(text_->font());
    text_->setMinimumSize(metrics.averageCharWidth() * kTextColumns, metrics.lineSpacing() * kTextLines);
    text_->setPlainText(tr("Checking the port, priority, clock and wake-up latency (about two seconds)..."));
    copy_->setEnabled(false);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(copy_, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(copy_, &QPushButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(reportText()); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addWidget(buttons);

    worker_ = std::thread([this, runCheck = std::move(runCheck)] {
        const QString text = QString::fromStdString(check::reportText(runCheck()));
        // Delivered on the window's thread; dropped if the dialog is gone by then.
        QMetaObject::invokeMethod(
            this, [this, text] { showReport(text); }, Qt::QueuedConnection);
    });
}

SetupCheckDialog::~SetupCheckDialog() {
    if (worker_.joinable())
        worker_.join();
}

QString SetupCheckDialog::reportText() const { return text_->toPlainText(); }

void SetupCheckDialog::showReport(const QString& text) {
    text_->setPlainText(text);
    copy_->setEnabled(true);
    copy_->setDefault(true);
    finished_ = true;
}

}  // namespace ostrel::ui
