// The pulse schedule and shape dialog: it returns the shape and schedule chosen,
// refuses a choice that cannot run with the run's own sentence and stays open,
// and its picture follows the choice.
#include "ui/PulseShapeDialog.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "check/FixFacts.h"
#include "support/LookCases.h"
#include "ui/PulseWaveform.h"

namespace ostrel::ui {
namespace {

using namespace std::chrono_literals;
using os::ModemLines;
using pulse::PulseRest;
using pulse::PulseSchedule;
using pulse::PulseShape;
using pulse::TimeScale;

// The dialog shown, its controls found as a user sees them.
struct ShownDialog {
    // The kernel's TAI offset is set, at 37 s, unless `taiOffsetSeconds` says otherwise.
    ShownDialog(const PulseShape& shape, bool preTrigger, const PulseSchedule& schedule = {},
                std::int64_t taiOffsetSeconds = 37)
        : dialog(shape, schedule, preTrigger, taiOffsetSeconds) {
        dialog.show();
    }

    void choose(int widthMs, int line, int rest) {
        dialog.findChild<QSpinBox*>(QStringLiteral("width"))->setValue(widthMs);
        dialog.findChild<QComboBox*>(QStringLiteral("line"))->setCurrentIndex(line);
        dialog.findChild<QComboBox*>(QStringLiteral("rest"))->setCurrentIndex(rest);
    }
    // The period by its name in the list, the offset as typed, the scale by its
    // place (UTC, TAI, GPS), the hold and its bound.
    void chooseSchedule(const char* period, const char* offset, int scale, bool hold, int holdAboveMs) {
        auto* periods = dialog.findChild<QComboBox*>(QStringLiteral("period"));
        periods->setCurrentIndex(periods->findText(QString::fromLatin1(period)));
        dialog.findChild<QLineEdit*>(QStringLiteral("offset"))->setText(QString::fromUtf8(offset));
        dialog.findChild<QComboBox*>(QStringLiteral("scale"))->setCurrentIndex(scale);
        dialog.findChild<QCheckBox*>(QStringLiteral("hold"))->setChecked(hold);
        dialog.findChild<QSpinBox*>(QStringLiteral("holdAbove"))->setValue(holdAboveMs);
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

TEST(PulseShapeDialog, StartsAtTheScheduleGivenAndReturnsTheOneChosen) {
    PulseSchedule given;
    given.period = 2s;
    given.offset = -1500us;
    given.scale = TimeScale::Gps;
    given.holdUnsynchronized = true;
    given.holdAboveError = 25ms;
    ShownDialog shown({}, false, given);
    EXPECT_EQ(shown.dialog.schedule(), given);

    shown.chooseSchedule("100ms", "+250us", 1, false, 40);
    shown.clickOk();

    ASSERT_EQ(shown.dialog.result(), QDialog::Accepted) << shown.problem()->text().toStdString();
    PulseSchedule chosen;
    chosen.period = 100ms;
    chosen.offset = 250us;
    chosen.scale = TimeScale::Tai;
    chosen.holdUnsynchronized = false;
    chosen.holdAboveError = 40ms;
    EXPECT_EQ(shown.dialog.schedule(), chosen);
}

// The loopback as given, chosen by its input, and refused with the door's own
// sentence on an input the pulse line cannot drive.
TEST(PulseShapeDialog, StartsAtTheLoopbackGivenAndRefusesAnInputTheLineCannotDrive) {
    ShownDialog shown({}, false);
    shown.dialog.setLoopback(pulse::Loopback::Dsr, 25ms);
    EXPECT_EQ(shown.dialog.loopback(), pulse::Loopback::Dsr);
    EXPECT_EQ(shown.dialog.echoWindow(), 25ms);
    auto* loopback = shown.dialog.findChild<QComboBox*>(QStringLiteral("loopback"));
    loopback->setCurrentIndex(loopback->findData(QStringLiteral("CTS")));
    shown.clickOk();

    EXPECT_TRUE(shown.dialog.isVisible());
    EXPECT_EQ(shown.problem()->text().toStdString(),
              *pulse::loopbackProblem(pulse::Loopback::Cts, os::ModemLines::Dtr, true));
    shown.choose(0, 1, 0);  // the pulse on RTS, which drives CTS
    shown.dialog.findChild<QSpinBox*>(QStringLiteral("echoWindow"))->setValue(0);
    shown.clickOk();
    ASSERT_EQ(shown.dialog.result(), QDialog::Accepted) << shown.problem()->text().toStdString();
    EXPECT_EQ(shown.dialog.loopback(), pulse::Loopback::Cts);
    EXPECT_EQ(shown.dialog.echoWindow(), 0ms);
}

// An offset in microseconds as the program's own words write them is taken as the file's.
TEST(PulseShapeDialog, TakesAnOffsetInMicroseconds) {
    ShownDialog shown({}, false);
    shown.chooseSchedule("1s", "-250\u00b5s", 0, false, 10);
    shown.clickOk();

    ASSERT_EQ(shown.dialog.result(), QDialog::Accepted) << shown.problem()->text().toStdString();
    EXPECT_EQ(shown.dialog.schedule().offset, -250us);
}

// The time message's controls: given as saved, returned as chosen.
TEST(PulseShapeDialog, StartsAtTheTimeMessageGivenAndReturnsTheOneChosen) {
    const TimeMessageChoice given{
        {message::Sentences::Rmc, message::Talker::Gn, message::Position{52.2053, 0.1218}}, 19200, 250ms};
    PulseShapeDialog dialog({}, {}, false, 37, nullptr, given);
    dialog.show();
    EXPECT_EQ(dialog.timeMessage(), given);

    auto* sentences = dialog.findChild<QComboBox*>(QStringLiteral("message"));
    sentences->setCurrentIndex(sentences->findText(QStringLiteral("zda+rmc")));
    auto* baud = dialog.findChild<QComboBox*>(QStringLiteral("baud"));
    baud->setCurrentIndex(baud->findText(QStringLiteral("4800")));
    dialog.findChild<QSpinBox*>(QStringLiteral("messageDelay"))->setValue(300);
    dialog.findChild<QLineEdit*>(QStringLiteral("position"))->setText(QString());
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();

    ASSERT_EQ(dialog.result(), QDialog::Accepted)
        << dialog.findChild<QLabel*>(QStringLiteral("problem"))->text().toStdString();
    const TimeMessageChoice chosen{{message::Sentences::ZdaAndRmc, message::Talker::Gn, std::nullopt}, 4800, 300ms};
    EXPECT_EQ(dialog.timeMessage(), chosen);
}

struct MessageRefusalCase {
    const char* name;
    const char* sentences;
    const char* baud;
    int delayMs;
    const char* position;
    bool preTrigger;
    const char* messagePart;  // what the door's sentence says
};

class PulseShapeDialogRefusesMessage : public testing::TestWithParam<MessageRefusalCase> {};

// A message that the run's door would refuse is refused here in its sentence, before OK, and OK keeps it open.
TEST_P(PulseShapeDialogRefusesMessage, WithTheDoorsSentenceAndStaysOpen) {
    const MessageRefusalCase& row = GetParam();
    PulseShapeDialog dialog({}, {}, row.preTrigger, 37);
    dialog.show();
    auto* sentences = dialog.findChild<QComboBox*>(QStringLiteral("message"));
    sentences->setCurrentIndex(sentences->findText(QString::fromLatin1(row.sentences)));
    auto* baud = dialog.findChild<QComboBox*>(QStringLiteral("baud"));
    baud->setCurrentIndex(baud->findText(QString::fromLatin1(row.baud)));
    dialog.findChild<QSpinBox*>(QStringLiteral("messageDelay"))->setValue(row.delayMs);
    dialog.findChild<QLineEdit*>(QStringLiteral("position"))->setText(QString::fromLatin1(row.position));
    auto* problem = dialog.findChild<QLabel*>(QStringLiteral("problem"));
    EXPECT_TRUE(problem->text().contains(QString::fromUtf8(row.messagePart))) << problem->text().toStdString();
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PulseShapeDialogRefusesMessage,
    testing::Values(
        MessageRefusalCase{"IntoTheNextPulse", "zda+rmc", "4800", 900, "", false, "not before the next pulse's guard"},
        MessageRefusalCase{"IntoThePreTrigger", "zda+rmc", "9600", 870, "", true, "not before the next pulse's guard"},
        MessageRefusalCase{"LatitudePast90", "rmc", "9600", 100, "90.5,0", false, "The position must be"},
        MessageRefusalCase{"NotAPosition", "rmc", "9600", 100, "52.2", false, "The position must be"}),
    [](const auto& info) { return info.param.name; });

// A choice the run would refuse is refused here in the same sentence, and the
// fields keep what the user chose, to be mended.
struct ScheduleRefusedCase {
    const char* name;
    bool preTrigger;
    int widthMs;
    const char* period;
    const char* offset;
    std::string message;
    int scale = 0;  // UTC, TAI, GPS
    std::int64_t taiOffsetSeconds = 37;
};

class PulseShapeDialogRefusesSchedule : public testing::TestWithParam<ScheduleRefusedCase> {};

TEST_P(PulseShapeDialogRefusesSchedule, WithTheRunsOwnSentenceAndStaysOpen) {
    const ScheduleRefusedCase& row = GetParam();
    ShownDialog shown({}, row.preTrigger, {}, row.taiOffsetSeconds);
    shown.choose(row.widthMs, 0, 0);
    shown.chooseSchedule(row.period, row.offset, row.scale, false, 10);

    shown.clickOk();

    EXPECT_TRUE(shown.dialog.isVisible());
    EXPECT_NE(shown.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(shown.problem()->text().toStdString(), row.message);
    EXPECT_EQ(shown.dialog.shape().width, std::chrono::milliseconds{row.widthMs});
    EXPECT_EQ(pulse::periodName(shown.dialog.schedule().period), row.period);
    EXPECT_EQ(shown.dialog.findChild<QLineEdit*>(QStringLiteral("offset"))->text().toStdString(), row.offset);
}

PulseSchedule every(std::chrono::milliseconds period, std::chrono::microseconds offset = {}) {
    PulseSchedule schedule;
    schedule.period = period;
    schedule.offset = offset;
    return schedule;
}

INSTANTIATE_TEST_SUITE_P(Schedules, PulseShapeDialogRefusesSchedule,
                         testing::Values(ScheduleRefusedCase{"WidthLongerThanHalfThePeriod", false, 400, "500ms", "0",
                                                             *pulse::scheduleProblem(every(500ms), {400ms}, false)},
                                         ScheduleRefusedCase{"PreTriggerWithAPeriodTooShort", true, 0, "50ms", "0",
                                                             *pulse::scheduleProblem(every(50ms), {}, true)},
                                         ScheduleRefusedCase{"OffsetOfHalfThePeriod", false, 0, "100ms", "-50ms",
                                                             *pulse::scheduleProblem(every(100ms, -50ms), {}, false)},
                                         ScheduleRefusedCase{"OffsetThatDoesNotRead", false, 0, "1s", "1.5",
                                                             "The offset must be " + pulse::offsetWords() + "."},
                                         ScheduleRefusedCase{"GpsTimeWithoutTheKernelsTaiOffset", false, 0, "1s", "0",
                                                             *pulse::timeScaleProblem(TimeScale::Gps, 0), 2, 0}),
                         [](const auto& info) { return info.param.name; });

// The GPS and TAI refusal advises its command fitted to the machine and its user,
// as the run's refusal does: root is not told to use sudo, nor a user of a machine
// without it; a schedule opened on GPS says so at once.
TEST(PulseShapeDialog, FitsTheTimeScaleRefusalsCommandAsTheRunDoes) {
    PulseSchedule gps;
    gps.scale = TimeScale::Gps;
    const std::string unfitted = *pulse::timeScaleProblem(TimeScale::Gps, 0);
    ASSERT_NE(unfitted.find("sudo apt-get install chrony"), std::string::npos) << unfitted;
    check::FixFacts root;
    root.root = true;
    check::FixFacts noSudo;
    noSudo.hasCommand = [](const std::string& command) { return command != "sudo"; };
    for (const check::FixFacts& facts : {root, noSudo}) {
        ShownDialog shown({}, false, gps, 0);
        shown.dialog.setFixFitter([facts](const std::string& refusal) { return check::fittedFix(refusal, facts); });
        const std::string fitted = check::fittedFix(unfitted, facts);
        ASSERT_NE(fitted, unfitted);
        EXPECT_EQ(shown.problem()->text().toStdString(), fitted);
        shown.chooseSchedule("1s", "0", 1, false, 10);  // TAI
        EXPECT_EQ(shown.problem()->text().toStdString(),
                  check::fittedFix(*pulse::timeScaleProblem(TimeScale::Tai, 0), facts));
        EXPECT_EQ(shown.problem()->text().toStdString().find("sudo apt-get"), std::string::npos);
    }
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

// Two periods drawn to one scale: each pulse leaves its place on the grid by
// the offset, and the pre-trigger's pulse 50 ms before it.
struct PictureCase {
    const char* name;
    std::chrono::microseconds offset;
    double offsetPeriods;  // the offset as a fraction of the period
};

class PulseWaveformGeometry : public testing::TestWithParam<PictureCase> {};

TEST_P(PulseWaveformGeometry, PlacesTheEdgesByTheOffsetAndThePreTriggerBeforeThem) {
    const PictureCase& row = GetParam();
    PulseSchedule schedule = every(100ms, row.offset);
    const WaveChoice choice{{20ms}, schedule, true};
    QWidget widget;
    const WaveLayout layout = waveLayout(choice, widget.fontMetrics(), {600, 240});

    const int periodPx = layout.gridX[1] - layout.gridX[0];
    ASSERT_GT(periodPx, 100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(layout.edgeX[i] - layout.gridX[i], row.offsetPeriods * periodPx, 1.0) << i;
        EXPECT_NEAR(layout.edgeX[i] - layout.preX[i], 0.5 * periodPx, 1.0) << i;  // 50 ms of 100
        EXPECT_NEAR(layout.endX[i] - layout.edgeX[i], 0.2 * periodPx, 1.0) << i;  // 20 ms of 100
        EXPECT_LT(layout.preEndX[i], layout.edgeX[i]) << i;
    }
    // Painted without fault.
    PulseWaveform picture;
    picture.resize(600, 240);
    picture.setChoice(choice);
    EXPECT_FALSE(picture.grab().isNull());
}

INSTANTIATE_TEST_SUITE_P(Offsets, PulseWaveformGeometry,
                         testing::Values(PictureCase{"OnThePlace", 0us, 0.0}, PictureCase{"Late", 30ms, 0.3},
                                         PictureCase{"Early", -20ms, -0.2}),
                         [](const auto& info) { return info.param.name; });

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
        ShownDialog shown({}, preTrigger, every(1s, -1500us));  // with the offset's figure too
        shown.choose(widthMs, 2, 1);                            // DTR+RTS and the longer rest text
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
