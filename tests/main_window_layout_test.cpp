// The main window under the widget styles and fonts of a Debian desktop: every
// control's text fits, no two controls overlap, and a picture of each look goes
// to the test artefacts.
#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <gtest/gtest.h>

#include "res/DialogTemplates.h"
#include "support/DialogFixture.h"

using namespace ostrel;
using namespace ostrel::res;

namespace {

// The widest text the time field shows.
constexpr const char* kWidestTime = "23:59:59.99";

struct LookCase {
    const char* name;
    const char* style;
    const char* fontFamily;  // "" for the default
    int pointSize;           // 0 for the default
};

class MainWindowLookTest : public test::DialogFixture, public testing::WithParamInterface<LookCase> {
protected:
    void SetUp() override {
        savedStyle_ = QApplication::style()->name();
        savedFont_ = QApplication::font();
        const LookCase& row = GetParam();
        if (!QStyleFactory::keys().contains(QString::fromLatin1(row.style), Qt::CaseInsensitive))
            GTEST_SKIP() << "the style " << row.style << " is not installed (scripts/setup --test installs it)";
        QApplication::setStyle(QString::fromLatin1(row.style));
        QFont font = *row.fontFamily ? QFont(QString::fromLatin1(row.fontFamily)) : savedFont_;
        if (*row.fontFamily)
            font.setStyleHint(QFont::Monospace);
        if (row.pointSize)
            font.setPointSize(row.pointSize);
        QApplication::setFont(font);
    }

    void TearDown() override {
        dialog.reset();
        QApplication::setStyle(savedStyle_);
        QApplication::setFont(savedFont_);
    }

    // The window's controls, with the texts they hold at their widest.
    std::vector<QWidget*> controlsAtTheirWidest(CPulseDlg& window) {
        window.setItemText(IDC_TIME, kWidestTime);
        std::vector<QWidget*> controls;
        for (const ControlTemplate& control : findDialogTemplate(IDD_PULSE_MAIN)->controls)
            if (control.id >= 0)
                controls.push_back(window.item(control.id));
        for (QLabel* label : window.findChildren<QLabel*>())
            if (std::find(controls.begin(), controls.end(), label) == controls.end())
                controls.push_back(label);
        return controls;
    }

    // The width an edit has for its text, found as QLineEdit finds it: the
    // style's contents rectangle, less the text margins and 2 pixels a side.
    // A text as wide or wider scrolls.
    static int textRoom(const QLineEdit& edit) {
        QStyleOptionFrame frame;
        frame.initFrom(&edit);
        frame.rect = edit.contentsRect();
        frame.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit) : 0;
        frame.state |= QStyle::State_Sunken | (edit.isReadOnly() ? QStyle::State_ReadOnly : QStyle::State_None);
        const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &frame, &edit);
        constexpr int kQtTextMargin = 2;
        return contents.marginsRemoved(edit.textMargins()).width() - 2 * kQtTextMargin;
    }

    static void expectTextFits(QWidget& control, const std::string& what) {
        if (qobject_cast<QAbstractButton*>(&control) || qobject_cast<QLabel*>(&control)) {
            EXPECT_GE(control.width(), control.sizeHint().width()) << what;
            EXPECT_GE(control.height(), control.sizeHint().height()) << what;
            return;
        }
        // An edit's size hint asks for a width of many characters; what it
        // needs is its frame and its text.
        EXPECT_GE(control.height(), control.minimumSizeHint().height()) << what;
        EXPECT_GE(control.width(), control.minimumSizeHint().width()) << what;
        if (auto* edit = qobject_cast<QLineEdit*>(&control)) {
            EXPECT_LT(edit->fontMetrics().horizontalAdvance(edit->text()), textRoom(*edit))
                << what << " holding " << edit->text().toStdString();
        }
    }

private:
    QString savedStyle_;
    QFont savedFont_;
};

TEST_P(MainWindowLookTest, EveryTextFitsAndNoControlsOverlap) {
    CPulseDlg& window = openWindow();
    const std::vector<QWidget*> controls = controlsAtTheirWidest(window);

    for (const char* caption : {"&Start", "&Stop"}) {
        window.setItemText(IDC_STARTSTOP, caption);
        for (QWidget* control : controls)
            expectTextFits(*control, control->objectName().toStdString() + " " + caption);
    }
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(window.rect().contains(controls[i]->geometry())) << controls[i]->objectName().toStdString();
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " and " << controls[j]->objectName().toStdString();
    }
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window keeps a fixed size";

    const QString folder = QStringLiteral(OSTREL_TEST_ARTIFACTS);
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(window.grab().save(QStringLiteral("%1/main-window-%2.png").arg(folder, GetParam().name)));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowLookTest,
                         testing::Values(LookCase{"Fusion", "Fusion", "", 0},
                                         LookCase{"FusionLargeFont", "Fusion", "", 16},
                                         LookCase{"FusionMonospace", "Fusion", "DejaVu Sans Mono", 0},
                                         LookCase{"Adwaita", "Adwaita", "", 0},
                                         LookCase{"AdwaitaLargeFont", "Adwaita", "", 16}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
