// The main window under the widget styles and fonts of a Debian desktop, idle
// and running: every control's text fits, no two controls overlap, the status
// grid's rows fit, and a picture of each look and state goes to the test artefacts.
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cerrno>

#include "dialog/DropDownEdit.h"
#include "dialog/MiddleElidedEdit.h"
#include "dialog/ReadOnlyField.h"
#include "res/DialogTemplates.h"
#include "status/PulseHealth.h"
#include "support/DialogFixture.h"
#include "ui/WindowGlance.h"

using namespace ostrel::status;

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The widest text the time field shows.
constexpr const char* kWidestTime = "23:59:59.99";
// A port named by its stable path, as the README recommends; the end tells adapters apart.
constexpr const char* kByIdPort = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
// Must stay a suffix of kByIdPort, because the test compares it with the end of the shortened
// text.
constexpr const char* kDistinctiveEnd = "A50285BI-if00-port0";

// The hour is fixed at 12, so at(1, 59, 600) is 12:01:59.600.
os::UtcSample at(int minute, int second, int ms = 0) { return test::FakePlatform::at(12, minute, second, ms); }

// A busy minute: edges and pre-triggers a few µs off, some late, a miss, the
// port lost for a while and back, and the longest values the grid shows.
ui::GlanceState busyMinute() {
    status::PulseHealth health;
    status::PulseMinute minute;
    // Feeds both recorders the same events, so the light, the marks and the grid built from them
    // describe the same minute.
    const auto record = [&](timing::EngineEvent event) {
        health.record(event);
        minute.record(event);
    };
    // Seconds 0 to 29 and 36 to 59 give 54 times two pulse events, 108 in all, with the loss and
    // the return of the port recorded between them.
    for (int second = 0; second < 60; ++second) {
        if (second >= 30 && second < 36)
            continue;  // the port was away
        // The pre-trigger comes first, as its target is the earlier of the two.
        for (const bool edge : {false, true}) {
            timing::EngineEvent pulse;
            pulse.kind = edge ? timing::EngineEventKind::EdgePulse : timing::EngineEventKind::PreTriggerPulse;
            // The pre-trigger aims 50 ms before its edge: for second 5 the edge is at 12:01:05.000
            // and the pre-trigger at 12:01:04.950.
            pulse.target = os::UtcSample::fromNanoseconds(at(1, second).totalNanoseconds() - (edge ? 0 : 50'000'000));
            pulse.lineSent = true;
            // Seconds 3, 10, 17 and so on are 2.4 ms late, for both pulses. The others drift by 37
            // ns a second, and the drift is added only in that branch: at second 20 the edge gets
            // -900 + 740 = -160 ns, which is early, and the pre-trigger 1300 + 740 = 2040 ns.
            pulse.entryLatenessNs = (second % 7 == 3) ? 2'400'000 : (edge ? -900 : 1'300) + second * 37;
            pulse.leadingCallNs = 1'100;
            // Only the edge of second 12 is missed; its pre-trigger stays an ordinary pulse.
            if (edge && second == 12)
                pulse.kind = timing::EngineEventKind::EdgeMissed;
            record(pulse);
        }
        // Recorded after both pulses of second 29, the last ones before the gap.
        if (second == 29) {
            timing::EngineEvent lost;
            lost.kind = timing::EngineEventKind::PortLost;
            lost.target = at(1, 29, 10);
            lost.error = ENODEV;
            record(lost);
        }
        if (second == 36) {
            timing::EngineEvent back;
            back.kind = timing::EngineEventKind::PortBack;
            back.target = at(1, 35, 990);
            record(back);
        }
    }
    // Late enough to follow every pulse, yet less than a minute after the first: the pre-trigger
    // of second 0 is at 12:00:59.950, 59.65 s earlier.
    const os::UtcSample now = at(1, 59, 600);
    os::KernelClockState clock;
    clock.unsynchronized = true;
    clock.leap = os::KernelClockState::Leap::InsertArmed;
    const os::PriorityGrant priority{os::PriorityGrant::Kind::Nice, -20, false};
    ui::GlanceState state;
    state.minute = minute.summary(now);
    state.marks = minute.marks(now);
    // Needs state.minute, so the summary has to be taken first. The light and the grid get the
    // same clock and priority and cannot contradict each other.
    state.light = status::pulseLight(health.snapshot(), state.minute, clock, priority);
    status::RunInputs run;
    run.health = health.snapshot();
    run.minute = state.minute;
    run.clock = clock;
    run.priority = priority;
    run.now = now;
    // The echo part is optional and starts out empty; it must be created before the lines below
    // write through it.
    run.echo.emplace();
    run.echo->on = true;
    run.echo->input = os::EchoInput::Dcd;
    run.echo->method = os::EchoMethod::ModemWait;
    // In nanoseconds, so a little over 1.1 ms.
    run.echo->lastEchoNs = 1'115'300;
    run.echo->noEchoInARow = 2;
    state.grid = status::statusGrid(run, kByIdPort, std::nullopt, std::nullopt);
    state.notes = {"pulse log stopped: No space left on device"};
    return state;
}

struct LookCase {
    // Goes into the picture's file name as well as the test's name, so it must suit both.
    const char* name;
    const char* style;
    const char* fontFamily;  // "" for the default
    int pointSize;           // 0 for the default
};

// Style and font belong to the whole application, not to one window. SetUp() therefore changes
// them before a window exists, and TearDown() puts them back so that later tests do not inherit
// them.
class MainWindowLookTest : public test::DialogFixture, public testing::WithParamInterface<LookCase> {
protected:
    void SetUp() override {
        // Saved before the skip below, because gtest runs TearDown() for a skipped test too, and
        // it would otherwise restore an empty style name and a default font.
        savedStyle_ = QApplication::style()->name();
        savedFont_ = QApplication::font();
        const LookCase& row = GetParam();
        if (!QStyleFactory::keys().contains(QString::fromLatin1(row.style), Qt::CaseInsensitive))
            GTEST_SKIP() << "the style " << row.style << " is not installed (scripts/setup --test installs it)";
        QApplication::setStyle(QString::fromLatin1(row.style));
        // The dereference tests the first character, so "" keeps the application's current font.
        QFont font = *row.fontFamily ? QFont(QString::fromLatin1(row.fontFamily)) : savedFont_;
        // If the named family is not installed, the hint steers Qt to another fixed-width font.
        if (*row.fontFamily)
            font.setStyleHint(QFont::Monospace);
        if (row.pointSize)
            font.setPointSize(row.pointSize);
        QApplication::setFont(font);
    }

    void TearDown() override {
        // The window goes first, so it is not restyled and laid out again while the old style and
        // font return.
        dialog.reset();
        QApplication::setStyle(savedStyle_);
        QApplication::setFont(savedFont_);
    }

    // The window's visible controls, with the texts they hold at their widest.
    std::vector<QWidget*> controlsAtTheirWidest(CPulseDlg& window) {
        window.setItemText(IDC_TIME, kWidestTime);
        std::vector<QWidget*> controls;
        // isVisibleTo() leaves out what is hidden within the window, such as the chart and the
        // grid while idle. Negative ids have no item() to ask.
        for (const ControlTemplate& control : findDialogTemplate(IDD_PULSE_MAIN)->controls)
            if (control.id >= 0 && window.item(control.id)->isVisibleTo(&window))
                controls.push_back(window.item(control.id));
        // Adds the labels that the loop above did not find by id. The search keeps out duplicates:
        // a label listed twice would be compared with itself and reported as an overlap.
        for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (std::find(controls.begin(), controls.end(), label) == controls.end())
                controls.push_back(label);
        return controls;
    }

    // Every control fits its text and lies inside the window, apart from the others.
    static void expectFitAndNoOverlap(CPulseDlg& window, const std::vector<QWidget*>& controls, const char* state) {
        for (QWidget* control : controls)
            expectTextFits(*control, control->objectName().toStdString() + " " + state);
        // The inner loop starts at i + 1, so each pair is compared once and no control with
        // itself; ten controls make 45 pairs.
        for (std::size_t i = 0; i < controls.size(); ++i) {
            EXPECT_TRUE(window.rect().contains(controls[i]->geometry()))
                << controls[i]->objectName().toStdString() << " " << state;
            for (std::size_t j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " and " << controls[j]->objectName().toStdString()
                    << " " << state;
        }
    }

    // Each row of the grid: its label whole, its value a full line high beside it.
    static void expectGridRowsFit(const ui::StatusGridView& grid) {
        for (std::size_t row = 0; row < ui::StatusGridView::kRows; ++row) {
            const QLabel& label = grid.label(row);
            const ui::ElidedLine& value = grid.value(row);
            const std::string name = label.text().toStdString();
            // A label is never shortened, so it needs its full hint; a value may be elided and
            // only has to meet the minimum below.
            EXPECT_GE(label.width(), label.sizeHint().width()) << name;
            EXPECT_GE(label.height(), label.fontMetrics().height()) << name;
            EXPECT_GE(value.height(), value.fontMetrics().height()) << name;
            // A value must have more room than this word takes; longer values are cut to the width
            // there is.
            EXPECT_GT(value.width(), value.fontMetrics().horizontalAdvance(QStringLiteral("synchronized"))) << name;
            EXPECT_FALSE(label.geometry().intersects(value.geometry())) << name;
            EXPECT_TRUE(grid.rect().contains(value.geometry())) << name;
            // Row 0 has no row above it. The test for it must come first, or row - 1 would wrap
            // around to a huge index.
            EXPECT_TRUE(row == 0 || !grid.value(row - 1).geometry().intersects(value.geometry())) << name;
        }
    }

    static void savePicture(CPulseDlg& window, const char* state) {
        const QString folder = QStringLiteral(OSTREL_TEST_ARTIFACTS);
        // Leaves only this function when it fails; the calling test goes on with its other checks.
        ASSERT_TRUE(QDir().mkpath(folder));
        // For example main-window-FusionLargeFont-idle.png, so no look or state overwrites
        // another's picture.
        EXPECT_TRUE(window.grab().save(
            QStringLiteral("%1/main-window-%2-%3.png").arg(folder, GetParam().name, QString::fromLatin1(state))));
    }

    // The width an edit has for its text, found as QLineEdit finds it: the
    // style's contents rectangle, less the text margins and 2 pixels a side.
    // A text as wide or wider scrolls.
    static int textRoom(const QLineEdit& edit) {
        QStyleOptionFrame frame;
        // Fills in the edit's general state; the lines below then replace or extend it, so they
        // have to come after.
        frame.initFrom(&edit);
        frame.rect = edit.contentsRect();
        frame.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit) : 0;
        frame.state |= QStyle::State_Sunken | (edit.isReadOnly() ? QStyle::State_ReadOnly : QStyle::State_None);
        const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &edit);
        constexpr int kQtTextMargin = 2;
        // With a contents rectangle 120 pixels wide and no text margins this gives 116: a text of
        // 115 pixels fits, one of 116 scrolls.
        return contents.marginsRemoved(edit.textMargins()).width() - 2 * kQtTextMargin;
    }

    static void expectTextFits(QWidget& control, const std::string& what) {
        // For buttons and labels the size hint is the space the text needs, so it is the whole
        // check and the edit rules below do not apply.
        if (qobject_cast<QAbstractButton*>(&control) || qobject_cast<QLabel*>(&control)) {
            EXPECT_GE(control.width(), control.sizeHint().width()) << what;
            EXPECT_GE(control.height(), control.sizeHint().height()) << what;
            return;
        }
        // An edit's size hint asks for a width of many characters; what it
        // needs is its frame and its text.
        EXPECT_GE(control.height(), control.minimumSizeHint().height()) << what;
        EXPECT_GE(control.width(), control.minimumSizeHint().width()) << what;
        if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
            // Strictly less, because a text exactly as wide as the room already scrolls.
            EXPECT_LT(edit->fontMetrics().horizontalAdvance(edit->text()), textRoom(*edit))
                << what << " holding " << edit->text().toStdString();
        }
        if (auto* field = qobject_cast<dialog::ReadOnlyField*>(&control)) {
            // The position past the last character is the width of the whole text, so it may equal
            // the text rectangle's width but not exceed it.
            EXPECT_LE(field->characterX(field->text().size()), field->textRect().width())
                << what << " holding " << field->text().toStdString();
        }
    }

private:
    QString savedStyle_;
    QFont savedFont_;
};

TEST_P(MainWindowLookTest, EveryTextFitsAndNoControlsOverlap) {
    CPulseDlg& window = openWindow();
    // Changes only the caption; no run starts. Both captions must fit, as the same button shows
    // either one.
    window.setItemText(IDC_STARTSTOP, "&Stop");
    expectFitAndNoOverlap(window, controlsAtTheirWidest(window), "&Stop");
    window.setItemText(IDC_STARTSTOP, "&Start");
    const std::vector<QWidget*> idle = controlsAtTheirWidest(window);
    expectFitAndNoOverlap(window, idle, "idle");
    EXPECT_FALSE(window.item(IDC_CHART)->isVisibleTo(&window));
    EXPECT_FALSE(window.item(IDC_GRID)->isVisibleTo(&window));
    EXPECT_EQ(window.itemText(IDC_STATUS), "Stopped");
    // No dead space: the window ends a margin below its lowest control.
    int lowest = 0;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: a control at y 10 with
    // height 20 has bottom() 29 and ends at 30.
    for (QWidget* control : idle)
        lowest = std::max(lowest, control->geometry().bottom() + 1);
    // The time field's y serves as the margin to compare with, and one more pixel is allowed for
    // rounding.
    EXPECT_LE(window.height() - lowest, window.item(IDC_TIME)->y() + 1) << "idle";
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window keeps a fixed size";
    savePicture(window, "idle");

    // The path is too long for the field, so the middle is elided: the end must stay readable and
    // the tooltip must hold the full path.
    window.setItemText(IDC_PORT, kByIdPort);
    const auto& port = *window.item(IDC_PORT)->findChild<dialog::MiddleElidedEdit*>();
    EXPECT_TRUE(port.shownText().endsWith(QLatin1String(kDistinctiveEnd))) << port.shownText().toStdString();
    EXPECT_EQ(window.item(IDC_PORT)->toolTip(), QLatin1String(kByIdPort));

    // Emptied before the start because no port is openable here; the long path is put back once
    // the run is going.
    window.setItemText(IDC_PORT, "");
    // Twenty equal readings of 12:00:07.500, so the start and the timer call see the same time on
    // every machine.
    fake.scriptClock(std::vector<os::UtcSample>(20, at(0, 7, 500)));
    window.OnStartStop();
    // Called directly, so the test does not wait for a real timer.
    window.OnTimer(CPulseDlg::ID_SECOND_TIMER);
    window.setItemText(IDC_PORT, kByIdPort);
    // Comes after the timer call, so that the made-up minute is what the checks and the picture
    // see, not the data of the run just started.
    window.glance().show(busyMinute());
    // Collected anew, because the chart and the grid are now visible and have to be checked with
    // the rest.
    const std::vector<QWidget*> running = controlsAtTheirWidest(window);
    expectFitAndNoOverlap(window, running, "running");
    EXPECT_TRUE(window.item(IDC_CHART)->isVisibleTo(&window));
    EXPECT_TRUE(window.item(IDC_GRID)->isVisibleTo(&window));
    expectGridRowsFit(window.glance().grid());
    lowest = 0;
    for (QWidget* control : running)
        lowest = std::max(lowest, control->geometry().bottom() + 1);
    EXPECT_LE(window.height() - lowest, window.item(IDC_TIME)->y() + 1) << "running";
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window keeps a fixed size";
    savePicture(window, "running");
    // Ends the run before TearDown() destroys the window.
    window.OnStartStop();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowLookTest,
                         testing::Values(LookCase{"Fusion", "Fusion", "", 0},
                                         LookCase{"FusionLargeFont", "Fusion", "", 16},
                                         LookCase{"FusionMonospace", "Fusion", "DejaVu Sans Mono", 0},
                                         LookCase{"Adwaita", "Adwaita", "", 0},
                                         LookCase{"AdwaitaLargeFont", "Adwaita", "", 16}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
