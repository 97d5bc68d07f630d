// The system menu's About entry, the About box, and F1 in both windows.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include "app/HelpCommand.h"
#include "dialog/DialogBuilder.h"
#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"
#include "ui/CAboutBox.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// Catches modal windows from inside their own event loop, since the call that opens one doesn't
// return until it has ended.
class AboutBoxTest : public test::DialogFixture {
protected:
    // Runs `action`, which may open a modal window; `whileModal` gets that
    // window (or nullptr when none opened) and must end it.
    void runAndCatchModal(const std::function<void()>& action, const std::function<void(QWidget*)>& whileModal) {
        bool handled = false;
        QTimer probe;
        probe.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            handled = true;
            whileModal(QApplication::activeModalWidget());
        });
        // Must start before the action: a modal window blocks in action(), and only its event loop
        // lets the timer fire. The callback then ends the window, and action() returns.
        probe.start(0);
        action();
        // The action returned without the timer firing, so no modal loop ran. The timer is
        // stopped, or it would fire later with references to locals that are gone.
        if (!handled) {
            probe.stop();
            whileModal(nullptr);
        }
    }

    // The title of the modal window that `action` opened, or "" when none did.
    std::string modalTitleOpenedBy(const std::function<void()>& action) {
        std::string title;
        runAndCatchModal(action, [&](QWidget* modal) {
            if (modal) {
                title = modal->windowTitle().toStdString();
                // Ends the modal loop; without it the action would never return and the test would
                // hang.
                modal->close();
            }
        });
        return title;
    }
};

TEST_F(AboutBoxTest, SystemMenuHoldsCloseThenASeparatorAndTheAboutItem) {
    CPulseDlg& window = openWindow();
    ASSERT_NE(window.systemMenu(), nullptr);
    const QList<QAction*> actions = window.systemMenu()->actions();

    // An assertion, not an expectation: with fewer entries the indexing below would run past the
    // end of the list.
    ASSERT_EQ(actions.size(), 8);
    EXPECT_EQ(actions[0]->text(), "&Close");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "&About Ostrelo...");
    EXPECT_EQ(actions[3]->text(), "&Log pulses to file");
    EXPECT_EQ(actions[4]->text(), "Compensate the port's &delay");
    EXPECT_EQ(actions[5]->text(), "Pulse schedule and s&hape…");
    EXPECT_EQ(actions[6]->text(), "S&tart at…");
    EXPECT_EQ(actions[7]->text(), "Pulse lo&g…");
    EXPECT_EQ(modalTitleOpenedBy([&] { actions[2]->trigger(); }), "About Ostrel");
}

// One system command and whether it should open the box; the name becomes the end of the test's
// name.
struct CommandCase {
    const char* name;
    unsigned command;
    bool opensAbout;
};

class SystemCommandTest : public AboutBoxTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(SystemCommandTest, OpensTheAboutBoxOnlyForItsCommand) {
    CPulseDlg& window = openWindow();
    // An empty title stands for no window opened, so one comparison covers both outcomes.
    const std::string title = modalTitleOpenedBy([&] { window.sendSystemCommand(GetParam().command); });
    EXPECT_EQ(title, GetParam().opensAbout ? "About Ostrel" : "");
    EXPECT_TRUE(window.isVisible());
}

// The cases sit on both edges of 0x0010 to 0x001F: 0x000F and 0x0020 lie just outside. 0xF010 has
// the same low byte as the About command, so a comparison of that byte alone would fail here.
INSTANTIATE_TEST_SUITE_P(
    About, SystemCommandTest,
    testing::Values(CommandCase{"AboutCommand", 0x0010, true}, CommandCase{"LowBitsAreIgnored", 0x0013, true},
                    CommandCase{"LastOfTheRange", 0x001F, true}, CommandCase{"BelowTheRange", 0x000F, false},
                    CommandCase{"AboveTheRange", 0x0020, false}, CommandCase{"MoveIsPassedOn", 0xF010, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(AboutBoxTest, CloseFromTheSystemMenuIsTheCloseCommand) {
    CPulseDlg& window = openWindow();
    window.systemMenu()->actions()[0]->trigger();
    drainEvents();

    EXPECT_FALSE(window.isVisible());
    // A hidden window alone would not show which way it closed; the settings file does, as the
    // close command writes it.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fake.settingsFilePath()))) << "the close command saves";
}

TEST_F(AboutBoxTest, ShowsItsTextsInTheTemplateLayoutCentredOverTheMainWindow) {
    CPulseDlg& window = openWindow();
    drainEvents();
    // Created and shown without a modal loop, so the checks can follow in the same function.
    CAboutBox about(&window);
    ASSERT_TRUE(about.create());
    about.show();

    EXPECT_EQ(about.windowTitle(), "About Ostrel");
    // Sizes are converted from dialog units with the box's own font, so the expected pixels follow
    // whatever font the test runs with.
    const dialog::DialogUnits units(about.font());
    EXPECT_EQ(about.size(), QSize(units.toPixelsX(219), units.toPixelsY(129)));
    QStringList texts;
    // Labels come in the order they were added to their parent, and those without text are
    // skipped, so the indices below count only the labels with text.
    for (const QLabel* label : about.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    ASSERT_EQ(texts.size(), 4);
    EXPECT_EQ(texts[0], "Ostrel Version 1.5");
    EXPECT_TRUE(texts[2].startsWith("This utility will generate a negative edge on the DTR line"));
    EXPECT_TRUE(texts[3].endsWith("in comparison with the DTR pulses. ")) << "the last text ends with a space";
    auto* ok = qobject_cast<QPushButton*>(about.item(IDOK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), units.toPixels(162, 7, 50, 16));
    EXPECT_EQ(about.focusWidget(), ok);
    // One pixel of slack, summed over both axes, allows for the half pixel lost when an odd size
    // is centred.
    EXPECT_LE((about.frameGeometry().center() - window.frameGeometry().center()).manhattanLength(), 1);
}

// A way of ending the box, run against one that is already shown.
struct EndCase {
    const char* name;
    std::function<void(CAboutBox&)> end;
};

class AboutEndTest : public AboutBoxTest, public testing::WithParamInterface<EndCase> {};

TEST_P(AboutEndTest, EndsTheBox) {
    CPulseDlg& window = openWindow();
    CAboutBox about(&window);
    ASSERT_TRUE(about.create());
    about.show();

    GetParam().end(about);
    drainEvents();

    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(window.isVisible());
}

// The key cases go to the widget that has the focus, as typed keys would, while the button cases
// act on OK or on the window itself.
INSTANTIATE_TEST_SUITE_P(
    About, AboutEndTest,
    testing::Values(EndCase{"OkButton", [](CAboutBox& box) { QTest::mouseClick(box.item(IDOK), Qt::LeftButton); }},
                    EndCase{"Enter", [](CAboutBox& box) { QTest::keyClick(box.focusWidget(), Qt::Key_Return); }},
                    EndCase{"Escape", [](CAboutBox& box) { QTest::keyClick(box.focusWidget(), Qt::Key_Escape); }},
                    EndCase{"CloseButton", [](CAboutBox& box) { box.close(); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(AboutBoxTest, ARunningSystemKeepsPulsingWhileTheBoxIsOpen) {
    // The display has to be updated by a timer that really fires while the box's event loop runs.
    fake.realTimers = true;
    CPulseDlg& window = openWindow();
    window.setItemText(IDC_PORT, "");
    // The same instant a thousand times over, so the text expected at the end doesn't depend on
    // how many ticks have read the clock.
    fake.scriptClock(std::vector<os::UtcSample>(1000, test::FakePlatform::at(12, 0, 7, 500)));
    window.OnStartStop();
    // Emptied after the start, so text found in the field later must have been written since then.
    window.setItemText(IDC_TIME, "");

    std::string shownWhileOpen;
    runAndCatchModal([&] { window.sendSystemCommand(CPulseDlg::IDM_SHOWABOUT); },
                     [&](QWidget* modal) {
                         // Leaves only this callback when it fails; the comparison at the end of
                         // the test still runs.
                         ASSERT_NE(modal, nullptr);
                         // Processes events while it waits, so the timer can tick, and returns as
                         // soon as the field has text or after two seconds.
                         EXPECT_TRUE(QTest::qWaitFor([&] { return !window.itemText(IDC_TIME).empty(); }, 2000));
                         // Copied before the run is stopped, so the stop cannot affect what is
                         // compared.
                         shownWhileOpen = window.itemText(IDC_TIME);
                         window.OnStartStop();  // stop the timer before the box goes
                         modal->close();
                     });

    // The scripted 12:00:07 and 500 ms, shown without leading zeros and with hundredths of a
    // second.
    EXPECT_EQ(shownWhileOpen, "12:0:7.50");
}

struct HelpCase {
    const char* name;
    bool inAboutBox;
    const char* expectedTopic;
};

class HelpTest : public AboutBoxTest, public testing::WithParamInterface<HelpCase> {};

TEST_P(HelpTest, F1AsksForTheWindowsTopicAndSaysWhenHelpCannotStart) {
    // The handler is set for the Dialog class, not for one window, and is built from this test's
    // fakes; it is cleared below so that it doesn't outlast them.
    dialog::Dialog::setHelpHandler(app::HelpCommand(fake.helpViewer(), fake.messageBoxes(), "/opt/ostrel/ostrelo.HLP"));
    CPulseDlg& window = openWindow();
    runAndCatchModal(
        [&] {
            if (GetParam().inAboutBox)
                window.sendSystemCommand(CPulseDlg::IDM_SHOWABOUT);
            else
                QTest::keyClick(window.focusWidget(), Qt::Key_F1);
        },
        [&](QWidget* modal) {
            // In the main window's case F1 was already sent by the action, so there is nothing to
            // do here without a modal window.
            if (!modal)
                return;
            // Without a focused child the key goes to the box itself, as keyClick needs a widget
            // to send to.
            QTest::keyClick(modal->focusWidget() ? modal->focusWidget() : modal, Qt::Key_F1);
            modal->close();
        });
    dialog::Dialog::setHelpHandler({});

    // Compares the whole trace, so a second request, a missing message or a different order fails
    // too. For the main window the first entry is "help /opt/ostrel/ostrelo.HLP 0x20066".
    EXPECT_EQ(fake.trace,
              (std::vector<std::string>{std::string("help /opt/ostrel/ostrelo.HLP ") + GetParam().expectedTopic,
                                        "message Failed to launch help."}));
}

INSTANTIATE_TEST_SUITE_P(About, HelpTest,
                         testing::Values(HelpCase{"MainWindow", false, "0x20066"},
                                         HelpCase{"AboutBox", true, "0x20064"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
