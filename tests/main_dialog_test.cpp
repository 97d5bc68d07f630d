// The main window: its template, settings, option clicks and the three ways it ends.
#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "platform/DialogBuilder.h"
#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

class MainDialogTest : public test::DialogFixture {
protected:
    void storeOption(const char* key, std::int32_t value) {
        fake.settings().writeInt("Initial", key, value);
        fake.settings().commit();
    }
};

TEST_F(MainDialogTest, OpensWithTheDefaultsWhenNothingIsStored) {
    CPulseDlg& window = openWindow();

    EXPECT_EQ(window.windowTitle(), "Ostrel");
    EXPECT_EQ(window.checkState(IDC_TICK), 1);
    for (int id : {IDC_PRETRIG, IDC_1PPS, IDC_BEEP})
        EXPECT_EQ(window.checkState(id), 0) << id;
    EXPECT_EQ(window.itemText(IDC_PORT), "COM4");
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "Start");
    EXPECT_EQ(window.itemText(IDC_TIME), "");
    EXPECT_EQ(window.m_hPort, platform::INVALID_HANDLE_VALUE);
    EXPECT_EQ(window.focusWidget(), window.item(IDC_TIME));
}

TEST_F(MainDialogTest, ControlsFollowTheTemplateInTabOrderAndDialogUnits) {
    CPulseDlg& window = openWindow();
    const platform::DialogUnits units(window.font());
    const DialogTemplate& layout = *findDialogTemplate(IDD_PULSE_MAIN);

    EXPECT_EQ(window.size(), QSize(units.toPixelsX(layout.width), units.toPixelsY(layout.height)));
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window is not resizable";
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : layout.controls) {
        if (control.id < 0)
            continue;
        QWidget* widget = window.item(control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        EXPECT_EQ(widget->geometry(), units.toPixels(control.x, control.y, control.width, control.height))
            << control.id;
        if (!(control.style & res::kTabStop))
            continue;
        if (previous) {
            QWidget* next = previous->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, widget) << control.id;
        }
        previous = widget;
    }
    EXPECT_TRUE(qobject_cast<QLineEdit*>(window.item(IDC_TIME))->isReadOnly());
    EXPECT_EQ(qobject_cast<QCheckBox*>(window.item(IDC_PRETRIG))->text(), "Pre-trig (-50ms)");
}

TEST_F(MainDialogTest, DialogUnitsScaleWithTheFont) {
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const platform::DialogUnits smallUnits(small);
    const platform::DialogUnits largeUnits(large);

    EXPECT_GT(largeUnits.toPixelsX(117), smallUnits.toPixelsX(117) * 3 / 2);
    EXPECT_GT(largeUnits.toPixelsY(71), smallUnits.toPixelsY(71) * 3 / 2);
}

struct StoredOptionCase {
    const char* name;
    std::int32_t stored;
    int expectedBox;        // the box's state after loading
    std::int32_t expectedSaved;
};

class StoredOptionTest : public MainDialogTest, public testing::WithParamInterface<StoredOptionCase> {};

TEST_P(StoredOptionTest, LoadsIntoTheBoxAndSavesBackAtClose) {
    const StoredOptionCase& row = GetParam();
    storeOption("Click", row.stored);
    CPulseDlg& window = openWindow();

    EXPECT_EQ(window.checkState(IDC_BEEP), row.expectedBox);
    window.close();
    drainEvents();
    EXPECT_EQ(reopenSettings()->readInt("Initial", "Click", -99), row.expectedSaved);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, StoredOptionTest,
                         testing::Values(StoredOptionCase{"Clear", 0, 0, 0}, StoredOptionCase{"Checked", 1, 1, 1},
                                         StoredOptionCase{"ThirdStateCountsAsOn", 2, 2, 2},
                                         StoredOptionCase{"FiveBecomesClear", 5, 0, 0},
                                         StoredOptionCase{"AllBitsSetBecomesClear", -1, 0, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainDialogTest, StoredSettingsAreLoadedUnderTheirOwnKeys) {
    fake.settings().writeString("Initial", "Port", "");
    fake.settings().writeInt("Initial", "1PPS", 1);
    fake.settings().writeInt("Initial", "Tick", 0);
    fake.settings().writeInt("Initial", "Click", 1);
    fake.settings().writeInt("Initial", "PreTick", 1);
    fake.settings().commit();
    CPulseDlg& window = openWindow();

    EXPECT_EQ(window.itemText(IDC_PORT), "");
    EXPECT_EQ(window.checkState(IDC_1PPS), 1);
    EXPECT_EQ(window.checkState(IDC_TICK), 0);
    EXPECT_EQ(window.checkState(IDC_BEEP), 1);
    EXPECT_EQ(window.checkState(IDC_PRETRIG), 1);
}

TEST_F(MainDialogTest, ClickingAnOptionTakesEffectAtOnceAndCopiesThePortField) {
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "ttyUSB0");

    QTest::mouseClick(window.item(IDC_BEEP), Qt::LeftButton);

    EXPECT_EQ(window.m_bBeep, 1);
    EXPECT_EQ(window.m_strPort, "ttyUSB0");
    window.close();
    drainEvents();
    EXPECT_EQ(reopenSettings()->readString("Initial", "Port", "?"), "ttyUSB0");
}

TEST_F(MainDialogTest, AClickOnTheThirdStateChecksTheBox) {
    storeOption("Tick", 2);
    CPulseDlg& window = openWindow();

    QTest::mouseClick(window.item(IDC_TICK), Qt::LeftButton);

    EXPECT_EQ(window.checkState(IDC_TICK), 1);
    EXPECT_EQ(window.m_bTick, 1);
}

TEST_F(MainDialogTest, APortNameTypedButNeverReadIsNotSaved) {
    fake.settings().writeString("Initial", "Port", "ttyACM0");
    fake.settings().commit();
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "ttyUSB9");

    window.close();
    drainEvents();

    EXPECT_EQ(reopenSettings()->readString("Initial", "Port", "?"), "ttyACM0");
}

TEST_F(MainDialogTest, TheCloseCommandReleasesThePortSavesAndEnds) {
    fake.openablePorts["COM4"] = 7;
    CPulseDlg& window = openWindow();
    window.setCheckState(IDC_1PPS, 1);
    window.OnStartStop();
    ASSERT_EQ(window.m_hPort, 7);

    window.close();
    drainEvents();

    EXPECT_TRUE(fake.openPorts.empty());
    EXPECT_EQ(window.m_hPort, platform::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(reopenSettings()->readInt("Initial", "1PPS", -99), 1);
}

TEST_F(MainDialogTest, ClosingAfterAFailedOpenSavesTheClearedDtrOptions) {
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "COM9");
    window.setCheckState(IDC_1PPS, 1);
    window.setCheckState(IDC_PRETRIG, 1);
    window.OnStartStop();

    window.close();
    drainEvents();

    const auto saved = reopenSettings();
    EXPECT_EQ(saved->readInt("Initial", "1PPS", -99), 0);
    EXPECT_EQ(saved->readInt("Initial", "PreTick", -99), 0);
    EXPECT_EQ(saved->readString("Initial", "Port", "?"), "COM9");
}

TEST_F(MainDialogTest, EnterReadsTheControlsAndEndsWithoutSaving) {
    CPulseDlg& window = openWindow();
    window.item(IDC_PORT)->setFocus();
    window.setItemText(IDC_PORT, "ttyS1");
    window.setCheckState(IDC_BEEP, 1);

    QTest::keyClick(window.item(IDC_PORT), Qt::Key_Return);

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.m_strPort, "ttyS1");
    EXPECT_EQ(window.m_bBeep, 1);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fake.settingsFilePath())));
}

TEST_F(MainDialogTest, EnterOnStartStopPressesIt) {
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "");
    window.item(IDC_STARTSTOP)->setFocus();

    QTest::keyClick(window.item(IDC_STARTSTOP), Qt::Key_Enter);

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "Stop");
}

TEST_F(MainDialogTest, EscapeEndsWithoutReadingOrSaving) {
    fake.openablePorts["COM4"] = 7;
    CPulseDlg& window = openWindow();
    window.OnStartStop();
    window.setCheckState(IDC_BEEP, 1);

    QTest::keyClick(window.item(IDC_TIME), Qt::Key_Escape);

    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(window.m_bBeep, 0);
    EXPECT_EQ(window.m_hPort, 7) << "the port stays open until the window is destroyed";
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fake.settingsFilePath())));
}

// However the window ends, the port is released exactly once, at the latest when the
// window is destroyed, so no port is left exclusive behind the program.
struct WindowEndCase {
    const char* name;
    std::function<void(CPulseDlg&)> end;
};

class WindowEnd : public MainDialogTest, public testing::WithParamInterface<WindowEndCase> {};

TEST_P(WindowEnd, ReleasesAPortStillOpenOnce) {
    fake.openablePorts["COM4"] = 7;
    CPulseDlg& window = openWindow();
    window.OnStartStop();
    ASSERT_EQ(window.m_hPort, 7);

    GetParam().end(window);
    drainEvents();
    dialog.reset();

    EXPECT_TRUE(fake.openPorts.empty());
    EXPECT_EQ(std::count(fake.trace.begin(), fake.trace.end(), "close 7"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WindowEnd,
    testing::Values(
        WindowEndCase{"Enter", [](CPulseDlg& window) { QTest::keyClick(window.item(IDC_TIME), Qt::Key_Return); }},
        WindowEndCase{"Escape", [](CPulseDlg& window) { QTest::keyClick(window.item(IDC_TIME), Qt::Key_Escape); }},
        WindowEndCase{"CloseCommand", [](CPulseDlg& window) { window.close(); }},
        WindowEndCase{"Stop", [](CPulseDlg& window) { window.OnStartStop(); }},
        WindowEndCase{"OnlyDestroyed", [](CPulseDlg&) {}}),
    [](const testing::TestParamInfo<WindowEndCase>& info) { return std::string(info.param.name); });

TEST_F(MainDialogTest, SaysOnceThatTheSettingsFileCouldNotBeReadAndLeavesIt) {
    // A folder where the file should be: unreadable for root as well.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fake.settingsFilePath())));
    fake.reloadSettings();
    CPulseDlg& window = openWindow();
    EXPECT_TRUE(fake.messages.empty()) << "shown before the window was up";

    drainEvents();
    window.close();
    drainEvents();

    EXPECT_EQ(fake.messages, std::vector<std::string>{"Unable to read the settings file " + fake.settingsFilePath() +
                                                      ": Is a directory.\nThe default settings are used, and the "
                                                      "file is left as it is."});
    EXPECT_EQ(window.itemText(IDC_PORT), "COM4");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fake.settingsFilePath())).isDir());
}

}  // namespace
