// "Pulse log…": today's pulse log drawn as --report draws it (the last hour, or
// the whole day on request), refreshed while it is open, with a button to save it.
#pragma once

#include <optional>
#include <string>

#include <QDialog>
#include <QImage>

#include "os/PulseLog.h"
#include "os/UtcClock.h"
#include "os/WholeFiles.h"
#include "report/ReportPicture.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ostrel::ui {

// The picture at the size of the widget, drawn again only when it or the size changed.
class ReportView : public QWidget {
public:
    explicit ReportView(QWidget* parent);
    void showPicture(report::ReportPicture picture);
    const report::ReportPicture& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    report::ReportPicture picture_;
    QImage drawn_;
};

// Today's log over the last hour, or the whole UTC day when `wholeDay`, as of `now`.
// A missing file is an empty picture; @return empty, or why the file cannot be read.
std::optional<std::string> loadTodaysLog(os::WholeFiles& files, const os::PulseLogFolder& logs,
                                         const os::UtcSample& now, bool wholeDay, report::ReportPicture& picture);

class PulseLogDialog : public QDialog {
public:
    // How often the picture is read and drawn again while the dialog is open: a
    // whole day costs about 0.4 s of the GUI thread, so it is drawn less often.
    static constexpr int kHourRefreshMs = 10'000;
    static constexpr int kDayRefreshMs = 60'000;

    PulseLogDialog(QWidget* owner, os::WholeFiles& files, const os::PulseLogFolder& logs, os::UtcClock& clock,
                   std::string host);

    // Reads today's log again and draws it.
    void refresh();
    ReportView& view() const { return *view_; }
    QCheckBox& wholeDay() { return *wholeDay_; }
    // The line under the picture: the file shown, or why it cannot be read or saved.
    QString statusText() const;
    // Writes the picture shown (.png or .svg); @return empty, or why it failed.
    std::optional<std::string> save(const std::string& path);

private:
    void askAndSave();

    os::WholeFiles& files_;
    const os::PulseLogFolder& logs_;
    os::UtcClock& clock_;
    std::string host_;
    ReportView* view_;
    QCheckBox* wholeDay_;
    QLabel* status_;
    QPushButton* save_;
    QTimer* timer_;
};

}  // namespace ostrel::ui
