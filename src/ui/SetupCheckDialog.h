// The "Check setup…" dialog: one row per check, its verdict drawn as the state
// light draws a state, its finding wrapped to the window and its fix with a
// button that copies that command alone; Copy copies the report as --check prints it.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include <QDialog>

#include "check/CheckReport.h"
#include "status/PulseLight.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ostrel::ui {

class SetupCheckDialog : public QDialog {
public:
    using Check = std::function<check::CheckReport()>;

    // Starts `runCheck` at once on a thread of its own (it takes a few seconds)
    // and shows its report when it ends; until then a line says it is checking.
    SetupCheckDialog(QWidget* owner, Check runCheck);
    // Waits for a check still running: it ends on its own within seconds.
    ~SetupCheckDialog() override;

    // The report as --check prints it, once the check has ended; "" before.
    QString reportText() const { return reportText_; }
    // Whether the report has arrived.
    bool finished() const { return finished_; }

private:
    void showReport(const check::CheckReport& report);

    QLabel* waiting_;
    QVBoxLayout* rows_;
    QPushButton* copy_;
    QString reportText_;
    bool finished_ = false;
    std::thread worker_;
};

// The light's colour for a verdict: ok green (a disc), warn amber (a triangle), fail red (a square).
status::LightColour verdictColour(check::Verdict verdict);

}  // namespace ostrel::ui
