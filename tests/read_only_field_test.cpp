// The dialog kit's read-only field: it repaints only the characters that
// changed, and otherwise behaves as the read-only edit it stands for.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QRegion>
#include <QStyleFactory>
#include <QTest>

#include "dialog/ReadOnlyField.h"
#include "support/PaintRecorder.h"

namespace {

using ostrel::dialog::ReadOnlyField;
using ostrel::test::PaintRecorder;

// Holds one shown dialog with the field inside it. The field is made with `new` as a child of
// `window`, so the window's destructor deletes it and the tests must not.
class ReadOnlyFieldTest : public testing::Test {
protected:
    void SetUp() override {
        field = new ReadOnlyField(&window);
        field->setGeometry(10, 10, 160, field->sizeHint().height());
        window.resize(200, 60);
        window.show();
        // Paint events come only once the window is exposed; without this wait the tests that
        // count paints could see none.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // What painting `text` after `before` covers, from the field's left edge.
    QRegion paintedChanging(const QString& before, const QString& text) {
        field->setText(before);
        // Drains the paint of `before` while no recorder is installed, so that the region recorded
        // later belongs to the change alone.
        QApplication::processEvents();
        PaintRecorder recorder;
        field->installEventFilter(&recorder);
        field->setText(text);
        // setText only schedules a repaint; handling the events here delivers it while the
        // recorder is still listening.
        QApplication::processEvents();
        field->removeEventFilter(&recorder);
        paints = recorder.paints;
        return recorder.painted;
    }

    // Measures the text the field holds now, so the wanted text must be set before the call. The
    // cast drops the fraction of a pixel, which the callers' margins of one or two pixels allow
    // for.
    int xOf(qsizetype index) const { return field->textRect().left() + static_cast<int>(field->characterX(index)); }

    QDialog window;
    ReadOnlyField* field = nullptr;
    // Set by paintedChanging, which returns only the region; zero means that the change painted
    // nothing.
    int paints = 0;
};

struct ChangeCase {
    const char* name;
    const char* before;
    const char* text;
    // Counted from 0: "12:0:7.35" and "12:0:7.40" part at index 7. Where the new text is only a
    // shorter beginning of the old, as "12:0:" is, this is its length, 5.
    int firstChanged;  // the first character that differs
};

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// testing::Test beside the fixture's own.
class ChangeTable : public ReadOnlyFieldTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeTable, RepaintsFromTheFirstChangedCharacterOnly) {
    const ChangeCase& row = GetParam();
    const QRegion painted = paintedChanging(QString::fromUtf8(row.before), QString::fromUtf8(row.text));
    // Stops here if nothing was painted, since the bounds of an empty region would say nothing
    // about the edges checked below.
    ASSERT_GT(paints, 0);
    EXPECT_EQ(field->text(), QString::fromUtf8(row.text));
    // Nothing left of the changed character (a pixel of a glyph's overhang aside)...
    EXPECT_GE(painted.boundingRect().left(), xOf(row.firstChanged) - 2);
    // ...and everything up to the end of the longer text.
    const QString& longer = qstrlen(row.before) > qstrlen(row.text) ? QString::fromUtf8(row.before) : field->text();
    // xOf measures only the field's current text, so the longer one is put back to find its end.
    // From "9:59:59.95" to "10:0:0.05" that is the old text, ten characters against nine. The
    // region in `painted` is already taken, and this repaint does not change it.
    field->setText(longer);
    EXPECT_GE(painted.boundingRect().right(), xOf(longer.size()) - 1);
}

INSTANTIATE_TEST_SUITE_P(Texts, ChangeTable,
                         testing::Values(ChangeCase{"Hundredths", "12:0:7.35", "12:0:7.40", 7},
                                         ChangeCase{"NewSecond", "12:0:7.95", "12:0:8.05", 5},
                                         ChangeCase{"LongerText", "9:59:59.95", "10:0:0.05", 0},
                                         ChangeCase{"ShorterTextClearsItsEnd", "12:0:7.95", "12:0:", 5},
                                         ChangeCase{"Emptied", "12:0:7.95", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadOnlyFieldTest, TheSameTextPaintsNothing) {
    paintedChanging(QStringLiteral("12:0:7.35"), QStringLiteral("12:0:7.35"));
    EXPECT_EQ(paints, 0);
}

// Hebrew runs from right to left, so in a mixed text a character's index does not tell how far
// from the left edge it stands; the whole field is expected instead of a part.
TEST_F(ReadOnlyFieldTest, TextsNotDrawnCharacterByCharacterRepaintTheWholeField) {
    const QRegion painted = paintedChanging(QStringLiteral("12:0:7.35"), QStringLiteral("שלום 12"));
    EXPECT_EQ(painted.boundingRect(), field->rect());
}

// Laid out by the same rules as a read-only edit, so that templates place it alike.
TEST_F(ReadOnlyFieldTest, SizesAsAReadOnlyEditDoes) {
    QLineEdit edit(&window);
    edit.setReadOnly(true);
    EXPECT_EQ(field->minimumSizeHint(), edit.minimumSizeHint())
        << field->minimumSizeHint().width() << "x" << field->minimumSizeHint().height() << " against "
        << edit.minimumSizeHint().width() << "x" << edit.minimumSizeHint().height();
    EXPECT_EQ(field->sizeHint(), edit.sizeHint());
    // The frame takes up room in the size, so the two are compared again without it.
    edit.setFrame(false);
    field->setFrame(false);
    EXPECT_EQ(field->minimumSizeHint(), edit.minimumSizeHint());
}

TEST_F(ReadOnlyFieldTest, CtrlCCopiesTheTextAndOtherKeysGoToTheWindow) {
    field->setText(QStringLiteral("12:0:7.35"));
    field->setFocus();
    // Emptied first, so that the text found afterwards can only have come from this key press.
    QApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12:0:7.35"));

    bool windowTookEscape = false;
    QObject::connect(&window, &QDialog::rejected, [&] { windowTookEscape = true; });
    // QDialog rejects on Escape only if the key reaches it, so the signal shows that the focused
    // field let the key pass on to its parent.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(windowTookEscape);
    EXPECT_EQ(field->text(), QStringLiteral("12:0:7.35"));
}

TEST_F(ReadOnlyFieldTest, ScreenReadersReadTheText) {
    field->setText(QStringLiteral("12:0:7.35"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("12:0:7.35"));
    // With no accessible name set, the name falls back to the text; once one is set below, it
    // takes the text's place.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("12:0:7.35"));
    field->setAccessibleName(QStringLiteral("UTC time"));
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("UTC time"));
}

}  // namespace

namespace {

// Looks as the read-only edit it stands for, under the desktop styles the
// window is tested in, in an active window and an inactive one.
struct LookCase {
    const char* name;
    const char* style;
    bool active;
};

// The style belongs to the whole application, so each case puts the earlier one back for the tests
// that follow.
class LookTable : public testing::TestWithParam<LookCase> {
protected:
    void SetUp() override {
        QStyle* style = QStyleFactory::create(QString::fromLatin1(GetParam().style));
        if (style == nullptr)
            GTEST_SKIP() << GetParam().style << " is not installed";
        // Kept by name, not by pointer: setStyle deletes the style it replaces.
        savedStyle_ = QApplication::style()->name();
        QApplication::setStyle(style);
    }
    void TearDown() override {
        // TearDown runs after a skip in SetUp too; the name is then still empty and there is
        // nothing to restore.
        if (!savedStyle_.isEmpty())
            QApplication::setStyle(savedStyle_);
    }

private:
    QString savedStyle_;
};

TEST_P(LookTable, PaintsAsAReadOnlyEdit) {
    QDialog fieldWindow;
    QDialog editWindow;
    auto* field = new ReadOnlyField(&fieldWindow);
    auto* edit = new QLineEdit(&editWindow);
    edit->setReadOnly(true);
    // Both widgets get the same rectangle, with the height the field asks for, so that their
    // images can be compared pixel by pixel.
    const QRect place(8, 8, 160, field->sizeHint().height());
    field->setGeometry(place);
    edit->setGeometry(place);
    // Each has its window's keyboard focus, as the time field has in the main window.
    field->setFocusPolicy(Qt::StrongFocus);
    for (QDialog* window : {&fieldWindow, &editWindow}) {
        window->resize(180, 50);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    field->setText(QStringLiteral("23:59:59.95"));
    field->setText(QStringLiteral("0:0:0.05"));  // painted again in part, from a longer text
    edit->setText(QStringLiteral("0:0:0.05"));

    // Only one window can be active at a time, so each widget is grabbed just after its own window
    // is brought to the wanted state. For an inactive look the other window is activated, and the
    // grab waits until this one has lost its active state.
    const auto grabWith = [&](QWidget& widget, QDialog& window) {
        if (GetParam().active) {
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        } else {
            (&window == &fieldWindow ? editWindow : fieldWindow).activateWindow();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isActiveWindow(); }));
        }
        return widget.grab().toImage();
    };
    const QImage fieldImage = grabWith(*field, fieldWindow);
    const QImage editImage = grabWith(*edit, editWindow);
    // The loop reads both images at the field's coordinates, so a difference in size has to end
    // the test first.
    ASSERT_EQ(fieldImage.size(), editImage.size());
    int differing = 0;
    for (int y = 0; y < fieldImage.height(); ++y)
        for (int x = 0; x < fieldImage.width(); ++x)
            differing += fieldImage.pixel(x, y) != editImage.pixel(x, y);
    // No tolerance: a single pixel that differs in frame, background or text fails the case.
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, LookTable,
                         testing::Values(LookCase{"FusionActive", "Fusion", true},
                                         LookCase{"FusionInactive", "Fusion", false},
                                         LookCase{"AdwaitaActive", "Adwaita", true},
                                         LookCase{"AdwaitaInactive", "Adwaita", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
