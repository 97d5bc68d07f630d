// F1's user's guide: shown from the installed Markdown file, and "Failed to launch
// help." (through the help command) only when the file is not there.
#include <fstream>

#include <gtest/gtest.h>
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
