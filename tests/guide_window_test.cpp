// F1's user's guide: shown from the installed Markdown file, and "Failed to launch
// help." (through the help command) only when the file is not there.
#include <fstream>

#include <gtest/gtest.h>
#include <QDialog>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>

#include "app/HelpCommand.h"
#include "ui/GuideWindow.h"

namespace ostrel {
namespace {

TEST(GuideWindow, ShowsTheGuideOnceAndRaisesTheSameWindowAgain) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("user-guide.md")).toStdString();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before show() reads it.
    std::ofstream(path) << "# Ostrel\n\n## Headless\n\n`ostrelo --headless` sends the same pulses.\n";
    ui::GuideWindow guide("ostrelo help");

    ASSERT_TRUE(guide.show(path, 0x20066));
    QTextBrowser* window = guide.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("ostrelo help"));
    EXPECT_TRUE(window->toPlainText().contains(QStringLiteral("sends the same pulses")));
    // The heading marks are gone only if the Markdown was rendered; the check above would also
    // pass on the raw text.
    EXPECT_FALSE(window->toPlainText().contains(QStringLiteral("##"))) << "shown as text, not rendered";

    window->close();
    ASSERT_TRUE(guide.show(path, 0x20064));
    // The same pointer means that close() only hid the window: it must not delete itself on close,
    // or `window` would dangle here.
    EXPECT_EQ(guide.window(), window);
    EXPECT_TRUE(window->isVisible());
}

// A modal window blocks every window but its own: the guide belongs to the one that
// asked, and passes to that one's owner when it ends instead of going with it.
TEST(GuideWindow, BelongsToTheModalWindowThatAskedAndOutlivesIt) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("user-guide.md")).toStdString();
    std::ofstream(path) << "# Ostrel\n";
    ui::GuideWindow guide("ostrelo help");
    QDialog mainWindow;
    mainWindow.setWindowModality(Qt::ApplicationModal);
    mainWindow.show();
    auto* aboutBox = new QDialog(&mainWindow);
    aboutBox->setWindowModality(Qt::ApplicationModal);
    aboutBox->show();

    ASSERT_TRUE(guide.show(path, 0x20064));
    EXPECT_EQ(guide.window()->parentWidget(), aboutBox);
    EXPECT_TRUE(guide.window()->isWindow());

    aboutBox->hide();
    delete aboutBox;
    ASSERT_NE(guide.window(), nullptr) << "went with the window that asked";
    EXPECT_EQ(guide.window()->parentWidget(), &mainWindow);
    EXPECT_TRUE(guide.window()->isVisible());

    mainWindow.hide();
    ASSERT_NE(guide.window(), nullptr);
    EXPECT_FALSE(guide.window()->isVisible()) << "outlived the program's main window on screen";
}

// A link names a heading as the guide's Markdown writes it.
TEST(GuideWindow, ALinkWithinTheGuideScrollsToItsHeading) {
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("user-guide.md")).toStdString();
    std::ofstream guideText(path);
    guideText << "# Ostrel\n\nSee [the check](#checking-the-setup-ostrelo---check).\n\n";
    for (int i = 0; i < 200; ++i)
        guideText << "Line " << i << ".\n\n";
    guideText << "## Checking the setup: `ostrelo --check`\n\nIt checks.\n";
    guideText.close();
    ui::GuideWindow guide("ostrelo help");
    ASSERT_TRUE(guide.show(path, 0x20066));
    QTextBrowser* window = guide.window();
    ASSERT_EQ(window->verticalScrollBar()->value(), 0);

    EXPECT_TRUE(guide.follow(QUrl(QStringLiteral("#checking-the-setup-ostrelo---check"))));
    EXPECT_GT(window->verticalScrollBar()->value(), 0);
    EXPECT_FALSE(guide.follow(QUrl(QStringLiteral("#no-such-heading"))));
}

TEST(GuideWindow, AMissingGuideShowsNothing) {
    ui::GuideWindow guide("ostrelo help");
    EXPECT_FALSE(guide.show("/nonexistent/share/doc/ostrelo/user-guide.md", 0x20066));
    // A failed show() must not leave an empty window behind.
    EXPECT_EQ(guide.window(), nullptr);
}

TEST(GuideWindow, TheGuideIsLookedForWhereThePackageInstallsIt) {
    // The path is joined as text, with the `..` left in it.
    EXPECT_EQ(app::HelpCommand::userGuideFor("/usr/bin"), "/usr/bin/../share/doc/ostrelo/user-guide.md");
}

}  // namespace
}  // namespace ostrel
