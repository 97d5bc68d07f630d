// Runs --report on Qt's offscreen platform: the painter needs a GUI application
// for its fonts, never a display.
#include "app/ReportCommand.h"

#include <cstdio>

#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>

#include "os/linux/system/PosixWholeFiles.h"
#include "report/DayFiles.h"
#include "report/ReportPicture.h"

namespace ostrel::app {
namespace {

// "pulses-2026-12-15.csv, pulses-2026-12-16.csv": base names, as given.
std::string sourcesText(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : ", ") + QFileInfo(QString::fromStdString(file)).fileName().toStdString();
    return text;
}

}  // namespace

int runReportCommand(int& argc, char** argv, const CommandLine& commandLine) {
    // Nothing is shown: the offscreen platform stands in for any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication application(argc, argv);
    os::linux_file::PosixWholeFiles files;
    const report::DayFilesRead read = report::readDayFiles(commandLine.reportFiles, files);
    if (!read.refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", commandLine.program.c_str(), read.refusal.c_str());
        return kExitReportFailed;
    }
    report::PulsePeriod period = report::joinPeriod(read.days, commandLine.reportFrom, commandLine.reportTo);
    if (commandLine.json) {
        std::fputs(report::figuresJson(report::pulseFigures(period)).c_str(), stdout);
        return 0;
    }
    report::ReportPicture picture =
        report::reportPicture(std::move(period), commandLine.reportFrom, commandLine.reportTo);
    picture.host = QSysInfo::machineHostName().toStdString();
    picture.sources = sourcesText(commandLine.reportFiles);
    if (const auto failure = report::savePulseReport(commandLine.reportOutput, picture)) {
        std::fprintf(stderr, "%s: %s\n", commandLine.program.c_str(), failure->c_str());
        return kExitReportFailed;
    }
    return 0;
}

}  // namespace ostrel::app
