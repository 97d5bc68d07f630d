// The "Check setup…" dialog: the setup report as --check prints it, with a Copy button.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include <QDialog>

#include "check/CheckReport.h"

class QPlainTextEdit;
class QPushButton;

namespace ostrel::ui {

class SetupCheckDialog : public QDialog {
public:
    using Check = std::function<check::CheckReport()>;

    // Starts `runCheck` at once on a thread of its own (it takes a few seconds)
    // and shows its report when it ends; until then the text says it is checking.
    SetupCheckDialog(QWidget* owner, Check runCheck);
    // Waits for a check still running: it ends on its own within seconds.
    ~SetupCheckDialog() override;

    // The text shown, as --check prints it once the check has ended.
    QString reportText() const;
    // Whether the report has arrived.
    bool finished() const { return finished_; }

private:
    void showReport(const QString& text);

    QPlainTextEdit* text_;
    QPushButton* copy_;
    bool finished_ = false;
    std::thread worker_;
};

}  // namespace ostrel::ui
