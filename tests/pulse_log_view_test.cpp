// The window's pulse log view, offscreen: today's file read through the window's
// services and drawn as --report draws it, the last hour or the whole day, saved
// on request; and the minute chart's words for a mark and for its scale.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>

#include "report/PulseLogRows.h"
#include "report_fixture.h"
#include "status/LatenessScale.h"
#include "support/DialogFixture.h"
#include "text/UtcText.h"
#include "ui/MinuteChart.h"
#include "ui/PulseLogDialog.h"

namespace ostrel {
namespace {

// Checks the dialog by writing a day file to the path the log service computes for a given
// instant, scripting the fake clock to that instant, and then reading the picture, status text and
// pixels back. The file and the clock must be in place before the dialog opens, since the first
// picture is already expected to show them. The menu test takes the same route through a real
// window's system command. The last test needs no file and hands one mark straight to a chart.
os::UtcSample utc(const char* text) { return report::parseUtcTime(text).value(); }

class PulseLogView : public test::DialogFixture {
protected:
    // The fixture's second day as today's file; the window's clock at `now`, read `reads` times.
    void logToday(const os::UtcSample& now, int reads, const char* text = test::kSecondDay) {
        // The path comes from the same service the dialog is given, so the test and the view agree
        // on folder and file name for the day of `now`.
        const std::string path = fake.windowServices().run.pulseLogs.dayFilePath(now);
        // An ofstream does not create missing folders, so without this the write would fail
        // silently and the view would find no file.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        fake.scriptClock(std::vector<os::UtcSample>(static_cast<std::size_t>(reads), now));
    }

    std::unique_ptr<ui::PulseLogDialog> openView() {
        ui::WindowServices services = fake.windowServices();
        return std::make_unique<ui::PulseLogDialog>(nullptr, services.files, services.run.pulseLogs, services.run.clock,
                                                    "lab-7");
    }
};

TEST_F(PulseLogView, DrawsTheLastHourOrTheWholeDayOfTodaysFile) {
    const os::UtcSample now = utc("2026-12-16T00:30:00");
    logToday(now, 2);
    const auto view = openView();
    const report::ReportPicture& hour = view->view().picture();
    EXPECT_EQ(text::utcTimestampText(hour.span.start), "2026-12-15T23:30:00.000000Z");
    EXPECT_EQ(hour.figures.edge.count, 3);
    EXPECT_EQ(hour.figures.portLost, 1);
    EXPECT_TRUE(view->statusText().endsWith(QStringLiteral("pulses-2026-12-16.csv, the last hour")))
        << view->statusText().toStdString();

    view->wholeDay().setChecked(true);
    EXPECT_EQ(text::utcTimestampText(view->view().picture().span.end), "2026-12-17T00:00:00.000000Z");

    // Drawn at the view's size, with the 2 ms edge where the layout puts it.
    view->resize(1000, 600);
    view->show();
    const QImage image = view->view().grab().toImage();
    const auto& picture = view->view().picture();
    const report::ReportLayout layout = report::reportLayout(QSizeF(view->view().size()));
    const QPointF edge(report::timeX(utc("2026-12-16T00:00:00"), picture.span, layout.timePlot),
                       report::latenessY(2'000'000, layout.timePlot));
    EXPECT_LT(image.pixelColor(edge.toPoint()).lightness(), 120);

    QTemporaryDir folder;
    const std::string saved = folder.filePath(QStringLiteral("today.svg")).toStdString();
    EXPECT_EQ(view->save(saved), std::nullopt);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(saved)));

    // Today's log under another name is refused, and stays the log.
    const std::string log = fake.windowServices().run.pulseLogs.dayFilePath(utc("2026-12-16T00:30:00"));
    const std::string link = folder.filePath(QStringLiteral("log.png")).toStdString();
    std::filesystem::create_hard_link(log, link);
    const auto refused = view->save(link);
    ASSERT_TRUE(refused.has_value());
    EXPECT_NE(refused->find("is one of the pulse log's files read"), std::string::npos) << *refused;
    std::ifstream kept(log);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), test::kSecondDay);
}

TEST_F(PulseLogView, NoFileYetIsAnEmptyPictureAndAForeignFileIsNamed) {
    fake.scriptClock({utc("2026-12-18T10:00:00")});
    const auto empty = openView();
    EXPECT_EQ(empty->view().picture().figures.edge.count, 0);
    EXPECT_TRUE(empty->statusText().contains(QStringLiteral("pulses-2026-12-18.csv, the last hour")));

    logToday(utc("2026-12-16T00:30:00"), 1, "name,value\n");
    const auto foreign = openView();
    EXPECT_TRUE(
        foreign->statusText().endsWith(QStringLiteral("pulses-2026-12-16.csv:1: not a pulse log (its first "
                                                      "line is not \"utc_time,kind,lateness_ns,...\")")))
        << foreign->statusText().toStdString();
}

TEST_F(PulseLogView, IsInTheWindowsMenu) {
    CPulseDlg& window = openWindow();
    QStringList texts;
    for (const QAction* action : window.systemMenu()->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Pulse lo&g\u2026"))) << texts.join(" | ").toStdString();
    logToday(utc("2026-12-16T00:30:00"), 1);
    window.sendSystemCommand(CPulseDlg::IDM_PULSELOG);
    const auto* view = window.findChild<ui::PulseLogDialog*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->view().picture().figures.edge.count, 3);
}

// The texts of a picture drawn at `size` that leave it or meet another, named.
std::vector<std::string> crowdedTexts(const QSizeF& size, const report::ReportPicture& picture) {
    QImage image(size.toSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    const std::vector<report::DrawnText> texts = report::drawPulseReport(painter, size, picture);
    std::vector<std::string> crowded;
    const QRectF inside(QPointF(0, 0), size);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!inside.contains(texts[i].rect))
            crowded.push_back("'" + texts[i].text.toStdString() + "' leaves the picture");
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            // Lines set one under the other touch: a rounding's width is no overlap.
            if (texts[i].rect.adjusted(0.01, 0.01, -0.01, -0.01).intersects(texts[j].rect))
                crowded.push_back("'" + texts[i].text.toStdString() + "' meets '" + texts[j].text.toStdString() + "'");
        }
    }
    if (texts.size() < 30)
        crowded.push_back("only " + std::to_string(texts.size()) + " texts drawn");
    return crowded;
}

// The picture fits its labels at the size the dialog opens at, for the last hour
// and the whole day, and at the size of the PNG.
TEST_F(PulseLogView, EveryLabelFitsAtEverySizeItOpensIn) {
    const os::UtcSample now = utc("2026-12-16T23:30:00");
    logToday(now, 3);
    const auto view = openView();
    view->show();
    const QSizeF opened(view->view().size());
    EXPECT_LE(opened.width(), 900) << "the size it opens at";
    EXPECT_TRUE(crowdedTexts(opened, view->view().picture()).empty())
        << testing::PrintToString(crowdedTexts(opened, view->view().picture()));
    view->wholeDay().setChecked(true);
    const report::ReportPicture& day = view->view().picture();
    for (const QSizeF size : {opened, QSizeF(report::kReportWidthPx, report::kReportHeightPx)})
        EXPECT_TRUE(crowdedTexts(size, day).empty())
            << size.width() << " px: " << testing::PrintToString(crowdedTexts(size, day));
}

TEST(MinuteChartWords, AMarkSaysItsTimeAndLatenessAndTheScaleIsExplained) {
    ui::MinuteChart chart(nullptr);
    chart.resize(220, 52);
    const os::UtcSample target = utc("2026-12-16T08:30:01");
    status::MinuteSummary summary;
    summary.pulses = 2;
    // As the run's minute gives them: the level is the lateness's size, either side.
    const auto pulse = [&](double age, std::int64_t latenessNs) {
        return status::ChartMark{status::MarkKind::Edge, age, status::latenessLevel(latenessNs), latenessNs,
                                 target.totalNanoseconds()};
    };
    chart.showMinute({pulse(30.0, 2'345), pulse(15.0, -30'000)}, summary);
    // Inside a 3 px inset: half way along, at the height the signed scale gives.
    const double height = 52 - 6;
    const auto at = [&](double age, std::int64_t latenessNs) {
        return QPointF(3 + (220 - 6) * (60 - age) / 60, 3 + height * (1 - status::signedLatenessLevel(latenessNs)));
    };
    EXPECT_EQ(chart.markText(at(30.0, 2'345)), QStringLiteral("08:30:01.000 UTC, edge: 2.3 µs after"));
    EXPECT_EQ(chart.markText(at(30.0, 2'345) + QPointF(20, 0)), QString());
    // Early is drawn below the middle line, as far below it as the same lateness late is above.
    EXPECT_GT(at(15.0, -30'000).y(), 3 + height / 2 + 8);
    EXPECT_EQ(chart.markText(at(15.0, -30'000)), QStringLiteral("08:30:01.000 UTC, edge: 30.0 µs before"));
    EXPECT_EQ(chart.markText(at(15.0, 30'000)), QString()) << "nothing where the pulse would be late";
    EXPECT_TRUE(chart.accessibleDescription().contains(QStringLiteral("above it a\npulse left late, below it early")));
    EXPECT_TRUE(chart.accessibleDescription().contains(QStringLiteral("past which a pulse is late")));
}

}  // namespace
}  // namespace ostrel
