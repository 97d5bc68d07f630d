// The window's "Check setup…": the entry in its menu, the report in rows, the Copy buttons.
#include <atomic>

#include <gtest/gtest.h>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "check/CheckReport.h"
#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"
#include "ui/SetupCheckDialog.h"

namespace ostrel {
namespace {

// Drives the dialog with checks written as lambdas, so each test decides what the report says and
// when it arrives. The check runs off the window's thread, and the tests run the event loop until
// finished() is true before they look at the rows. What the lambdas capture is declared before the
// dialog, because the dialog's destructor waits for the check and those variables must still exist
// then. The menu test looks only at whether the entry is there.
const check::CheckReport kReport{{{"port", check::Verdict::Fail, "/dev/ttyUSB0: in use by minicom (pid 7)", "kill 7"},
                                  {"clock", check::Verdict::Ok, "synchronized", ""}}};

// The text must match in full, mnemonic mark included, so the rows' "Copy fix" buttons are passed
// over. Gives null when there is no such button.
QPushButton* copyButton(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("&Copy"))
            return button;
    return nullptr;
}

TEST(SetupCheckDialog, ShowsTheReportAsTheCommandLinePrintsItAndCopiesIt) {
    std::atomic<bool> release{false};
    ui::SetupCheckDialog dialog(nullptr, [&] {
        while (!release)  // the check takes its time, off the window's thread
            std::this_thread::yield();
        return kReport;
    });
    QPushButton* copy = copyButton(dialog);
    ASSERT_NE(copy, nullptr);
    // Cannot race with the check, which spins until release is set below.
    EXPECT_FALSE(copy->isEnabled()) << "nothing to copy before the report";
    EXPECT_FALSE(dialog.finished());

    release = true;
    // Runs the event loop while it waits, so the result can reach the window's thread; five
    // seconds is the limit, not the usual wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.finished(); }, 5000));
    EXPECT_EQ(dialog.reportText().toStdString(), check::reportText(kReport));
    // Asserted because click() does nothing on a disabled button, and the clipboard would then
    // hold older text.
    ASSERT_TRUE(copy->isEnabled());
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), check::reportText(kReport));
}

// Each finding is a row: its verdict drawn and named as the state light does, its
// text wrapped to the window (nothing scrolls sideways), its fix copied alone.
TEST(SetupCheckDialog, ShowsEachFindingAsARowWithItsLightAndItsFix) {
    const std::string longFinding(400, 'x');
    const check::CheckReport report{
        {{"port", check::Verdict::Fail, "/dev/ttyUSB0: in use by minicom (pid 7)", "kill 7"},
         {"latency", check::Verdict::Warn, longFinding, "keep the machine idle"},
         {"clock", check::Verdict::Ok, "synchronized", ""}}};
    ui::SetupCheckDialog dialog(nullptr, [&] { return report; });
    dialog.resize(500, 400);
    // Shown so that the layout gives the labels and the viewport the widths compared below.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.finished(); }, 5000));

    QStringList lights;
    // Buttons and labels have meta-objects of their own, so comparing with QWidget's leaves out
    // the fix buttons, which carry accessible names too.
    for (const QWidget* widget : dialog.findChildren<QWidget*>())
        if (!widget->accessibleName().isEmpty() && widget->metaObject() == &QWidget::staticMetaObject)
            lights << widget->accessibleName();
    EXPECT_EQ(lights, (QStringList{"fail", "warn", "ok"}));
    EXPECT_EQ(ui::verdictColour(check::Verdict::Fail), status::LightColour::Red);
    EXPECT_EQ(ui::verdictColour(check::Verdict::Warn), status::LightColour::Amber);
    EXPECT_EQ(ui::verdictColour(check::Verdict::Ok), status::LightColour::Green);

    const QScrollArea* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Stays false also when no label holds all 400 characters, so shortened text fails as
    // unwrapped text does.
    bool longOneWraps = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text().toStdString() == longFinding)
            longOneWraps = label->wordWrap() && label->width() <= scroll->viewport()->width();
    EXPECT_TRUE(longOneWraps);

    QStringList fixButtons;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Copy fix"))
            fixButtons << button->accessibleName();
    // Two buttons for three findings: the clock's fix is empty and gets none.
    EXPECT_EQ(fixButtons, (QStringList{"Copy the fix for port", "Copy the fix for latency"}));
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->accessibleName() == QStringLiteral("Copy the fix for latency"))
            button->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep the machine idle"));
    copyButton(dialog)->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), check::reportText(report));
}

TEST(SetupCheckDialog, ClosedBeforeTheReportArrivesWaitsForTheCheckAndDropsIt) {
    std::atomic<bool> checked{false};
    {
        // The block ends while the check still sleeps its 200 ms, so checked is true right after
        // it because the destructor waited.
        ui::SetupCheckDialog dialog(nullptr, [&] {
            QThread::msleep(200);
            checked = true;
            return kReport;
        });
    }
    EXPECT_TRUE(checked);
    QCoreApplication::processEvents();  // a report queued for the gone dialog goes nowhere
}

class CheckSetupEntry : public test::DialogFixture {};

TEST_F(CheckSetupEntry, IsInTheWindowsMenuWhenTheWindowHasACheck) {
    dialog = std::make_unique<CPulseDlg>(fake.windowServices());
    // Set before create(), after which the menu is read. The lambda ignores its arguments, as the
    // entry is looked for but not triggered.
    dialog->setSetupCheck([](const std::string&, const std::string&, const check::LoopbackAsked&) { return kReport; });
    ASSERT_TRUE(dialog->create());
    QMenu* menu = dialog->systemMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Check &setup\u2026"))) << texts.join(" | ").toStdString();

    // Without a check the entry is left out.
    CPulseDlg without(fake.windowServices());
    ASSERT_TRUE(without.create());
    for (const QAction* action : without.systemMenu()->actions())
        EXPECT_NE(action->text(), QStringLiteral("Check &setup\u2026"));
}

}  // namespace
}  // namespace ostrel
