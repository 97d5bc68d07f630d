// The window's own menu and the About box on a real Wayland compositor, where no outside
// program can press Shift+F10 and a window cannot place itself: the menu must open as a
// popup of the window, and the About box must be the window's child, which the compositor
// places over it. Run by wayland_e2e.sh under weston with QT_QPA_PLATFORM=wayland.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include "support/DialogFixture.h"

using namespace ostrel;

namespace {

class WaylandWindowTest : public test::DialogFixture {
protected:
    void SetUp() override {
        // Anything else would pass without showing a thing on the compositor.
        ASSERT_EQ(QGuiApplication::platformName(), "wayland") << "run this test through wayland_e2e.sh";
    }

    // A window the compositor has configured and shown.
    static bool exposedOnTheCompositor(QWidget& widget) {
        return widget.windowHandle() && QTest::qWaitForWindowExposed(widget.windowHandle());
    }

    CPulseDlg& openExposedWindow() {
        CPulseDlg& window = openWindow();
        EXPECT_TRUE(exposedOnTheCompositor(window));
        return window;
    }
};

TEST_F(WaylandWindowTest, ShiftF10OpensTheWindowsMenuAsItsPopup) {
    CPulseDlg& window = openExposedWindow();
    QMenu* menu = window.systemMenu();
    ASSERT_NE(menu, nullptr);

    QTest::keyClick(&window, Qt::Key_F10, Qt::ShiftModifier);

    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); })) << "Shift+F10 opened no menu";
    ASSERT_TRUE(exposedOnTheCompositor(*menu)) << "weston never showed the menu";
    // An xdg_popup needs the window it belongs to; one without would not be shown at all.
    EXPECT_EQ(menu->windowHandle()->transientParent(), window.windowHandle());
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains("&Close") && texts.contains("&About Ostrelo...")) << texts.join(", ").toStdString();

    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); })) << "Escape left the menu open";
    EXPECT_TRUE(window.isVisible());
}

// Under X11 the About box is moved to the centre of its owner; under Wayland the
// compositor alone places it, so it must be shown as the owner's child.
TEST_F(WaylandWindowTest, AboutBoxOpensAsTheWindowsChild) {
    CPulseDlg& window = openExposedWindow();
    QAction* about = nullptr;
    for (QAction* action : window.systemMenu()->actions()) {
        if (action->text() == "&About Ostrelo...")
            about = action;
    }
    ASSERT_NE(about, nullptr);

    bool seen = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr) << "the About item opened no window";
        seen = true;
        EXPECT_EQ(box->windowTitle(), "About Ostrel");
        EXPECT_TRUE(exposedOnTheCompositor(*box)) << "weston never showed the About box";
        EXPECT_EQ(box->windowHandle()->transientParent(), window.windowHandle());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    probe.start(0);
    about->trigger();  // returns once the About box has ended

    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Escape did not end the About box";
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
