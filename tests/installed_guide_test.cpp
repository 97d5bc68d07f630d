// The guide as the package installs it (the build's doc/user-guide.md, installed
// byte for byte): written for the person who installed the program, and every
// link in it leads to a heading of its own, as F1's window renders it.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include "ui/GuideAnchors.h"

namespace ostrel {
namespace {

QString guideText() {
    QFile file(QStringLiteral(OSTREL_USER_GUIDE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << OSTREL_USER_GUIDE;
    return QString::fromUtf8(file.readAll());
}

TEST(InstalledGuide, EveryLinkLeadsToAHeadingOfTheGuide) {
    QTextDocument guide;
    guide.setMarkdown(guideText());
    int links = 0;
    for (QTextBlock block = guide.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextCharFormat format = fragment.fragment().charFormat();
            if (!format.isAnchor() || format.anchorHref().isEmpty())
                continue;
            ++links;
            const QUrl link(format.anchorHref());
            const bool within = link.isRelative() && link.path().isEmpty();
            EXPECT_TRUE(within) << "leads out of the guide: " << format.anchorHref().toStdString();
            if (within) {
                EXPECT_TRUE(ui::headingBlock(guide, link.fragment()).isValid())
                    << "no heading for " << format.anchorHref().toStdString();
            }
        }
    }
    EXPECT_GT(links, 5);
}

TEST(InstalledGuide, IsForTheUserAndReadsAsWritten) {
    const QString text = guideText();
    EXPECT_FALSE(text.contains(QStringLiteral("scripts/test"))) << "the developers' commands";
    EXPECT_FALSE(text.contains(QStringLiteral("scripts/package"))) << "the developers' commands";
    // Any of the source tree's scripts, or the tests' runner, is for developers too.
    const QRegularExpressionMatch developers =
        QRegularExpression(QStringLiteral(R"((?:^|[^\w/.])(scripts/\w+[^\n]*|ctest\b[^\n]*))")).match(text);
    EXPECT_FALSE(developers.hasMatch()) << "a developers' command: " << developers.captured(1).toStdString();
    QTextDocument guide;
    guide.setMarkdown(text);
    const QString shown = guide.toPlainText();
    EXPECT_FALSE(shown.contains(QStringLiteral("\\|"))) << "a table cell's escaped pipe shows its backslash";
    EXPECT_TRUE(shown.contains(QStringLiteral("--line dtr|rts|both")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Ostrel\n"))) << shown.left(200).toStdString();
}

}  // namespace
}  // namespace ostrel
