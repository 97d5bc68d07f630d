// The pulse shape dialog: it returns the shape chosen, refuses one that cannot
// be used with a message and stays open, and its picture follows the choice.
#include "ui/PulseShapeDialog.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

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

}  // namespace
}  // namespace ostrel::ui
