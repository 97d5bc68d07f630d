// The pulse shape dialog: it returns the shape chosen, refuses one that cannot
// be used with a message and stays open, and its picture follows the choice.
#include "ui/PulseShapeDialog.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "support/LookCases.h"
#include "ui/PulseWaveform.h"

namespace ostrel::ui {
namespace {

using namespace std::chrono_literals;
using os::ModemLines;
using timing::PulseRest;
using timing::PulseShape;

// The dialog shown, its controls found as a user sees them.
struct ShownDialog {
    ShownDialog(const PulseShape& shape, bool preTrigger) : dialog(shape, preTrigger) { dialog.show(); }

    void choose(int widthMs, int line, int rest) {
        dialog.findChild<QSpinBox*>(QStringLiteral("width"))->setValue(widthMs);
        dialog.findChild<QComboBox*>(QStringLiteral("line"))->setCurrentIndex(line);
        dialog.findChild<QComboBox*>(QStringLiteral("rest"))->setCurrentIndex(rest);
    }
    void clickOk() { dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); }
    QLabel* problem() { return dialog.findChild<QLabel*>(QStringLiteral("problem")); }
    QString picture() { return dialog.findChild<QWidget*>(QStringLiteral("waveform"))->toolTip(); }

    PulseShapeDialog dialog;
};

TEST(PulseShapeDialog, StartsAtTheShapeGivenAndReturnsTheOneChosen) {
    ShownDialog shown({100ms, ModemLines::Rts, PulseRest::Deasserted}, false);
    EXPECT_EQ(shown.dialog.shape(), (PulseShape{100ms, ModemLines::Rts, PulseRest::Deasserted}));
    EXPECT_TRUE(shown.problem()->isHidden());

    shown.choose(20, 2, 0);
    shown.clickOk();

    EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(shown.dialog.isVisible());
    EXPECT_EQ(shown.dialog.shape(), (PulseShape{20ms, ModemLines::DtrAndRts, PulseRest::Asserted}));
}

struct RefusedCase {
    const char* name;
    bool preTrigger;
    int widthMs;
    const char* messagePart;
};

class PulseShapeDialogRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(PulseShapeDialogRefuses, AShapeThatCannotBeUsedWithAMessageAndStaysOpen) {
    const RefusedCase& row = GetParam();
    ShownDialog shown({}, row.preTrigger);
    shown.choose(row.widthMs, 0, 0);
    EXPECT_FALSE(shown.problem()->isHidden());  // said at once, before OK

    shown.clickOk();

    EXPECT_TRUE(shown.dialog.isVisible());
    EXPECT_NE(shown.dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(shown.problem()->text().contains(QString::fromUtf8(row.messagePart)))
        << shown.problem()->text().toStdString();

    // A usable width then goes through.
    shown.choose(row.preTrigger ? 40 : 900, 0, 0);
    EXPECT_TRUE(shown.problem()->isHidden());
    shown.clickOk();
    EXPECT_EQ(shown.dialog.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(Widths, PulseShapeDialogRefuses,
                         testing::Values(RefusedCase{"TooLongForThePreTrigger", true, 41, "at most 40 ms"},
                                         RefusedCase{"TooLongForAnySecond", false, 901, "between 0 and 900 ms"}),
                         [](const auto& info) { return info.param.name; });

// Asserted is +V on RS-232 and 0 V on an active-low TTL adapter: the same
// pulse falls on one and rises on the other.
TEST(PulseShapeDialog, PictureShowsTheLevelsAndEdgeOfTheChoice) {
    ShownDialog shown({}, false);
    EXPECT_EQ(shown.picture().toStdString(),
              "DTR on RS-232: rests at +V, falls to \u2212V at the second for an instant. On TTL: rests at 0 V, "
              "rises to 3.3/5 V at the second for an instant.");

    shown.choose(100, 1, 1);
    EXPECT_EQ(shown.picture().toStdString(),
              "RTS on RS-232: rests at \u2212V, rises to +V at the second for 100 ms. On TTL: rests at 3.3/5 V, "
              "falls to 0 V at the second for 100 ms.");
    // Drawn without fault at the size it asks for.
    auto* waveform = shown.dialog.findChild<QWidget*>(QStringLiteral("waveform"));
    EXPECT_FALSE(waveform->grab().isNull());
}

// Every text of the dialog and of its picture whole, at the widths that make the
// longest figure and the message, under each of the layout tests' looks.
class PulseShapeDialogLook : public testing::TestWithParam<test::LookCase> {};

TEST_P(PulseShapeDialogLook, ShowsAllOfItselfAtEveryWidthAndWithTheMessage) {
    const test::ScopedLook look(GetParam());
    if (!look.available())
        GTEST_SKIP() << "the style " << GetParam().style << " is not installed";
    for (const auto& [preTrigger, widthMs] : {std::pair{false, 900}, std::pair{false, 0}, std::pair{false, 1},
                                              std::pair{true, 40}, std::pair{true, 900}, std::pair{true, 41}}) {
        const std::string what = (preTrigger ? "Pre-trig, " : "") + std::to_string(widthMs) + " ms";
        ShownDialog shown({}, preTrigger);
        shown.choose(widthMs, 2, 1);  // DTR+RTS and the longer rest text
        QCoreApplication::processEvents();
        const bool warned = preTrigger && widthMs > 40;
        EXPECT_EQ(shown.problem()->isVisible(), warned) << what;

        auto* waveform = shown.dialog.findChild<PulseWaveform*>(QStringLiteral("waveform"));
        EXPECT_GE(waveform->height(), waveform->minimumSizeHint().height()) << what;
        EXPECT_GE(waveform->width(), waveform->minimumSizeHint().width()) << what;
        for (const WaveLayout::Text& text : waveform->texts()) {
            EXPECT_TRUE(waveform->rect().contains(text.rect)) << what << ": " << text.text.toStdString();
            EXPECT_GE(text.rect.width(), waveform->fontMetrics().horizontalAdvance(text.text))
                << what << ": " << text.text.toStdString();
        }
        // The width's figure is whole, not cut at the picture's edge.
        const QString figure = widthMs == 0 ? QStringLiteral("instant") : QStringLiteral("%1 ms").arg(widthMs);
        bool figureShown = false;
        for (const WaveLayout::Text& text : waveform->texts())
            figureShown = figureShown || text.text == figure;
        EXPECT_TRUE(figureShown) << what;

        for (QWidget* child : shown.dialog.findChildren<QWidget*>()) {
            if (!child->isVisible() || child->parentWidget() != &shown.dialog)
                continue;
            const std::string name = child->objectName().toStdString() + " " + what;
            EXPECT_TRUE(shown.dialog.rect().contains(child->geometry())) << name;
            EXPECT_GE(child->width(), child->minimumSizeHint().width()) << name;
            EXPECT_GE(child->height(), child->minimumSizeHint().height()) << name;
            if (auto* label = qobject_cast<QLabel*>(child); label && label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, PulseShapeDialogLook, testing::ValuesIn(test::kLookCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ostrel::ui
