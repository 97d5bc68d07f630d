// The main window: its template, settings, option clicks, keys, the close command and
// every way it ends.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QtTest/QTest>

#include "dialog/DialogBuilder.h"
#include "dialog/ReadOnlyField.h"
#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// Drives a real CPulseDlg over the fake platform. Each test first puts settings and openable ports
// into `fake`, then calls openWindow(), then acts on the window through its methods or through
// synthesized clicks and keys. Results are read from the window, from the fake's records, or from
// the settings file through reopenSettings(). Order matters: settings are committed before the
// window opens, and drainEvents() follows close() before the saved values are checked. The
// parameterized suites below derive from this fixture, so each row of their tables runs with a
// fresh one.
class MainDialogTest : public test::DialogFixture {
protected:
    // Takes effect on the window only when called before openWindow(), which is when the options
    // are loaded.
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
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Start");
    EXPECT_EQ(window.itemText(IDC_TIME), "");
    // Opening the window does not open the port; that waits for OnStartStop().
    EXPECT_EQ(window.m_hPort, os::INVALID_HANDLE_VALUE);
    // The focus starts on the read-only time, so keys typed right after opening do not change the
    // port.
    EXPECT_EQ(window.focusWidget(), window.item(IDC_TIME));
}

// Texts may make controls grow (see main_window_layout_test); the template's
// sizes and places are where they start from.
TEST_F(MainDialogTest, ControlsFollowTheTemplateInTabOrderAndDialogUnits) {
    CPulseDlg& window = openWindow();
    // Measured from the window's own font, because dialog units scale with it; another font would
    // give wrong lower bounds.
    const dialog::DialogUnits units(window.font());
    const DialogTemplate& layout = *findDialogTemplate(IDD_PULSE_MAIN);

    EXPECT_GE(window.width(), units.toPixelsX(layout.width));
    // Idle, the window ends below its status line; running, it has the template's
    // height (status_area_test).
    const auto statusLine = std::find_if(layout.controls.begin(), layout.controls.end(),
                                         [](const ControlTemplate& control) { return control.id == IDC_STATUS; });
    // Fatal on failure, since the next line dereferences the iterator.
    ASSERT_NE(statusLine, layout.controls.end());
    EXPECT_GE(window.height(), units.toPixelsY(statusLine->y + statusLine->height));
    // Equal minimum and maximum sizes are what pins the window, so neither the user nor a layout
    // can change it.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window is not resizable";
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    QWidget* previous = nullptr;
    for (const ControlTemplate& control : layout.controls) {
        // A control with a negative id cannot be looked up with item(), so it is left out of the
        // geometry and tab checks.
        if (control.id < 0)
            continue;
        QWidget* widget = window.item(control.id);
        ASSERT_NE(widget, nullptr) << control.id;
        const QRect drawn = units.toPixels(control.x, control.y, control.width, control.height);
        EXPECT_GE(widget->x(), drawn.x()) << control.id;
        EXPECT_GE(widget->y(), drawn.y()) << control.id;
        EXPECT_GE(widget->width(), drawn.width()) << control.id;
        EXPECT_GE(widget->height(), drawn.height()) << control.id;
        // Only tab stops take part in the focus check; `previous` therefore stays at the last tab
        // stop, however many other controls lie between.
        if (!(control.style & res::kTabStop))
            continue;
        if (previous) {
            // The focus chain is a ring through all the window's widgets, so the walk from one tab
            // stop must reach the next one in template order.
            QWidget* next = previous->nextInFocusChain();
            // Tab skips what takes no tab focus and what hands its focus on (a field's inner editor).
            while (!(next->focusPolicy() & Qt::TabFocus) || next->focusProxy())
                next = next->nextInFocusChain();
            EXPECT_EQ(next, widget) << control.id;
        }
        previous = widget;
    }
    EXPECT_NE(qobject_cast<dialog::ReadOnlyField*>(window.item(IDC_TIME)), nullptr) << "the time is read-only";
    EXPECT_EQ(qobject_cast<QCheckBox*>(window.item(IDC_PRETRIG))->text(), "&Pre-trig (-50ms)");
}

// Doubling the pixel size should about double the units. The bound is one and a half times, which
// leaves room for font metrics that are rounded to whole pixels: if the small font gave 100
// pixels, the large one would have to give more than 150.
TEST_F(MainDialogTest, DialogUnitsScaleWithTheFont) {
    QFont small = QApplication::font();
    small.setPixelSize(10);
    QFont large = small;
    large.setPixelSize(20);
    const dialog::DialogUnits smallUnits(small);
    const dialog::DialogUnits largeUnits(large);

    EXPECT_GT(largeUnits.toPixelsX(117), smallUnits.toPixelsX(117) * 3 / 2);
    EXPECT_GT(largeUnits.toPixelsY(71), smallUnits.toPixelsY(71) * 3 / 2);
}

struct StoredOptionCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    // Kept apart from the box's state because the two can differ: a stored 5 shows as 1 and must
    // still be saved as 5.
    std::int32_t stored;
    int expectedBox;  // the box's state after loading
    std::int32_t expectedSaved;
};

// Adds only the parameter interface, since the fixture is already a gtest test class.
class StoredOptionTest : public MainDialogTest, public testing::WithParamInterface<StoredOptionCase> {};

TEST_P(StoredOptionTest, LoadsIntoTheBoxAndSavesBackAtClose) {
    const StoredOptionCase& row = GetParam();
    storeOption("Click", row.stored);
    CPulseDlg& window = openWindow();

    EXPECT_EQ(window.checkState(IDC_BEEP), row.expectedBox);
    window.close();
    drainEvents();
    // The fallback -99 is in no row, so a key missing from the file fails the test instead of
    // passing as a 0.
    EXPECT_EQ(reopenSettings()->readInt("Initial", "Click", -99), row.expectedSaved);
}

INSTANTIATE_TEST_SUITE_P(MainDialog, StoredOptionTest,
                         // Any value but 0 is on, as the headless run takes it, and is saved as it was.
                         testing::Values(StoredOptionCase{"Clear", 0, 0, 0}, StoredOptionCase{"Checked", 1, 1, 1},
                                         StoredOptionCase{"TwoIsCheckedNotThirdState", 2, 1, 2},
                                         StoredOptionCase{"FiveIsChecked", 5, 1, 5},
                                         StoredOptionCase{"AllBitsSetIsChecked", -1, 1, -1}),
                         [](const auto& info) { return info.param.name; });

// Every stored value differs from its default (port COM4, tick on, the other three off), so a
// setting that is not read shows up. The keys do not all match the control names: "Click" belongs
// to the beep box and "PreTick" to the pre-trigger box. A stored empty port counts as a value and
// does not fall back to COM4.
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
    // Differs from the default COM4, so the check on m_strPort can tell that the click on another
    // control picked up the edited text.
    window.setItemText(IDC_PORT, "ttyUSB0");

    QTest::mouseClick(window.item(IDC_BEEP), Qt::LeftButton);

    EXPECT_EQ(window.m_bBeep, 1);
    EXPECT_EQ(window.m_strPort, "ttyUSB0");
    window.close();
    drainEvents();
    EXPECT_EQ(reopenSettings()->readString("Initial", "Port", "?"), "ttyUSB0");
}

// The stored number survives only while the box is left alone. Here 2 shows as 1, the click turns
// that into 0, and close writes 0 and not the 2 that was loaded.
TEST_F(MainDialogTest, AStoredTwoIsCheckedAndAClickClearsIt) {
    storeOption("Tick", 2);
    CPulseDlg& window = openWindow();
    EXPECT_EQ(window.checkState(IDC_TICK), 1);

    QTest::mouseClick(window.item(IDC_TICK), Qt::LeftButton);

    EXPECT_EQ(window.checkState(IDC_TICK), 0);
    EXPECT_EQ(window.m_bTick, 0);
    window.close();
    drainEvents();
    EXPECT_EQ(reopenSettings()->readInt("Initial", "Tick", -99), 0);
}

TEST_F(MainDialogTest, TheCloseCommandSavesWhatTheControlsShow) {
    fake.settings().writeString("Initial", "Port", "ttyACM0");
    fake.settings().commit();
    CPulseDlg& window = openWindow();
    window.item(IDC_PORT)->setFocus();
    // Selects the whole text, so the typed name replaces ttyACM0 and is not added to it.
    QTest::keyClick(window.focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(window.focusWidget(), "ttyUSB9");

    window.close();
    drainEvents();

    EXPECT_FALSE(window.isVisible());
    // No option was clicked, so the close command itself must have copied the field into
    // m_strPort.
    EXPECT_EQ(window.m_strPort, "ttyUSB9");
    EXPECT_EQ(reopenSettings()->readString("Initial", "Port", "?"), "ttyUSB9");
}

TEST_F(MainDialogTest, TheCloseCommandReleasesThePortSavesAndEnds) {
    // Makes COM4, the default port, openable and gives 7 as the handle the window gets for it.
    fake.openablePorts["COM4"] = 7;
    CPulseDlg& window = openWindow();
    window.setCheckState(IDC_1PPS, 1);
    window.OnStartStop();
    ASSERT_EQ(window.m_hPort, 7);

    window.close();
    drainEvents();

    EXPECT_TRUE(fake.openPorts.empty());
    EXPECT_EQ(window.m_hPort, os::INVALID_HANDLE_VALUE);
    EXPECT_FALSE(window.isVisible());
    // Closing ends the dialog with the same result as a cancel, although the settings are saved.
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(reopenSettings()->readInt("Initial", "1PPS", -99), 1);
}

TEST_F(MainDialogTest, ClosingAfterAFailedOpenSavesTheClearedDtrOptions) {
    CPulseDlg& window = openWindow();
    // COM9 is not among the fake's openable ports, so the start below fails. That failure clears
    // both options, and close then saves the cleared state together with the port name that could
    // not be opened.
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

struct KeyCase {
    const char* name;
    Qt::Key key;
    // Whether OnStartStop() is called before the key is sent.
    bool running;
    int focusId;
};

class KeyTest : public MainDialogTest, public testing::WithParamInterface<KeyCase> {};

// Only the close command ends the main window; a stray Enter or Escape neither
// ends it nor stops a run.
TEST_P(KeyTest, LeavesTheWindowOpenAndAsItWas) {
    const KeyCase& row = GetParam();
    // Registered for the idle rows too: if a key wrongly pressed Start, the run would open the
    // port and the handle would be 7.
    fake.openablePorts["COM4"] = 7;
    CPulseDlg& window = openWindow();
    if (row.running)
        window.OnStartStop();
    window.item(row.focusId)->setFocus();
    ASSERT_EQ(window.focusWidget(), window.item(row.focusId));

    // QDialog by itself turns Enter into a press of the default button and Escape into reject(),
    // so both keys have to be stopped on their way from the focused control to the dialog.
    QTest::keyClick(window.focusWidget(), row.key);
    drainEvents();

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(dialog::withoutMnemonic(window.itemText(IDC_STARTSTOP)), row.running ? "Stop" : "Start");
    EXPECT_EQ(window.m_hPort, row.running ? 7 : os::INVALID_HANDLE_VALUE);
    EXPECT_EQ(window.itemText(IDC_PORT), "COM4");
    // This test stores no settings, so a file could only come from a save, and a save belongs to
    // closing.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fake.settingsFilePath())));
}

INSTANTIATE_TEST_SUITE_P(MainDialog, KeyTest,
                         testing::Values(KeyCase{"EnterInThePortFieldWhileIdle", Qt::Key_Return, false, IDC_PORT},
                                         KeyCase{"EscapeInThePortFieldWhileIdle", Qt::Key_Escape, false, IDC_PORT},
                                         KeyCase{"KeypadEnterOnAnOptionWhileIdle", Qt::Key_Enter, false, IDC_TICK},
                                         KeyCase{"EnterWhileRunning", Qt::Key_Return, true, IDC_TIME},
                                         KeyCase{"EscapeWhileRunning", Qt::Key_Escape, true, IDC_TIME}),
                         [](const auto& info) { return info.param.name; });

TEST_F(MainDialogTest, EnterOnStartStopPressesIt) {
    CPulseDlg& window = openWindow();
    // No port is openable in this test; with an empty name the run starts without one.
    window.setItemText(IDC_PORT, "");
    window.item(IDC_STARTSTOP)->setFocus();

    QTest::keyClick(window.item(IDC_STARTSTOP), Qt::Key_Enter);

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.itemText(IDC_STARTSTOP), "&Stop");
}

struct MnemonicCase {
    const char* name;
    // The letter after the "&" in the control's text: "&Pre-trig (-50ms)" gives Key_P and "&Start"
    // gives Key_S.
    Qt::Key key;
    int id;
};

class MnemonicTest : public MainDialogTest, public testing::WithParamInterface<MnemonicCase> {};

TEST_P(MnemonicTest, AltAndTheUnderlinedLetterClicksTheControl) {
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "");
    // Qt matches a mnemonic only in the active window, so without this the key press would click
    // nothing.
    QApplication::setActiveWindow(&window);
    bool clicked = false;
    // The check boxes and the Start button share this base class, so one connection serves every
    // row.
    QObject::connect(qobject_cast<QAbstractButton*>(window.item(GetParam().id)), &QAbstractButton::clicked,
                     [&clicked] { clicked = true; });

    // Sent to the window and not to the control, so that only the mnemonic can lead to the click.
    QTest::keyClick(&window, GetParam().key, Qt::AltModifier);

    // A mnemonic clicks through an animated press, which ends on a timer.
    EXPECT_TRUE(QTest::qWaitFor([&clicked] { return clicked; }));
}

INSTANTIATE_TEST_SUITE_P(MainDialog, MnemonicTest,
                         testing::Values(MnemonicCase{"Tick", Qt::Key_T, IDC_TICK},
                                         MnemonicCase{"PreTrig", Qt::Key_P, IDC_PRETRIG},
                                         MnemonicCase{"OnePps", Qt::Key_1, IDC_1PPS},
                                         MnemonicCase{"Beep", Qt::Key_B, IDC_BEEP},
                                         MnemonicCase{"Start", Qt::Key_S, IDC_STARTSTOP}),
                         [](const auto& info) { return info.param.name; });

// However the window ends, the port is released exactly once, at the latest when the
// window is destroyed, so no port is left exclusive behind the program.
struct WindowEndCase {
    const char* name;
    // Need not close the window: the test destroys it afterwards in any case, which is all the
    // last row relies on.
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
    // Destroys the window, so `window` dangles from here on and only the fake's records may be
    // checked.
    dialog.reset();

    EXPECT_TRUE(fake.openPorts.empty());
    // An empty openPorts would not reveal a second close, so the trace is counted. With
    // CloseCommand the port goes at close() and destruction must not release it again; with
    // EnterThenDestroyed the key leaves the run going and destruction does the one release.
    EXPECT_EQ(std::count(fake.trace.begin(), fake.trace.end(), "close 7"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WindowEnd,
    testing::Values(WindowEndCase{"EnterThenDestroyed",
                                  [](CPulseDlg& window) { QTest::keyClick(window.item(IDC_TIME), Qt::Key_Return); }},
                    WindowEndCase{"CloseCommand", [](CPulseDlg& window) { window.close(); }},
                    WindowEndCase{"Stop", [](CPulseDlg& window) { window.OnStartStop(); }},
                    WindowEndCase{"OnlyDestroyed", [](CPulseDlg&) {}}),
    [](const testing::TestParamInfo<WindowEndCase>& info) { return std::string(info.param.name); });

TEST_F(MainDialogTest, SaysOnceThatTheSettingsFileCouldNotBeReadAndLeavesIt) {
    // A folder where the file should be: unreadable for root as well.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(fake.settingsFilePath())));
    // Must follow mkpath(), so that the settings are read again with the folder already in place.
    fake.reloadSettings();
    CPulseDlg& window = openWindow();
    // The message waits for the event loop, so it appears in the drainEvents() below and not
    // inside openWindow().
    EXPECT_TRUE(fake.messages.empty()) << "shown before the window was up";

    drainEvents();
    window.close();
    drainEvents();

    // Comparing the whole list also proves that closing added no second message, such as one about
    // a failed save.
    EXPECT_EQ(fake.messages, std::vector<std::string>{"Unable to read the settings file " + fake.settingsFilePath() +
                                                      ": Is a directory.\nThe default settings are used, and the "
                                                      "file is left as it is."});
    EXPECT_EQ(window.itemText(IDC_PORT), "COM4");
    // Close would normally save; the folder still being there shows that nothing was put in its
    // place.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(fake.settingsFilePath())).isDir());
}

}  // namespace
