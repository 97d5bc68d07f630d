// Runs --report on Qt's offscreen platform: the painter needs a GUI application
// for its fonts, never a display.
#include "app/ReportCommand.h"

#include <signal.h>

#include <cstdio>

#include <QFileInfo>
#include <QGuiApplication>
#include <QSysInfo>

#include "app/ReportFileNames.h"
#include "parts/EntryPointParts.h"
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

// The signals that stop the program, held back in the calling thread while it
// lives: a stop then waits for the file being written, and the old picture or the
// new one is left whole, with no staged file beside it.
class StopsHeld {
public:
    StopsHeld() {
        sigset_t stops;
        ::sigemptyset(&stops);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
            ::sigaddset(&stops, signal);
        ::pthread_sigmask(SIG_BLOCK, &stops, &previous_);
    }
    ~StopsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    StopsHeld(const StopsHeld&) = delete;
    StopsHeld& operator=(const StopsHeld&) = delete;

private:
    sigset_t previous_{};
};

}  // namespace

int runReportCommand(int& argc, char** argv, const CommandLine& commandLine) {
    const ReportFileNames names = reportFileNames(argc, argv, commandLine.reportFiles, commandLine.reportOutput);
    // Nothing is shown: the offscreen platform stands in for any display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<StopsHeld> stopsHeld;
    stopsHeld.emplace();  // in every thread Qt starts; let through again on this one below
    const QGuiApplication application(argc, argv);
    stopsHeld.reset();
    parts::WholeFiles files;
    const report::DayFilesRead read = report::readDayFiles(names.files, files);
    if (!read.refusal.empty()) {
        std::fprintf(stderr, "%s: %s\n", commandLine.program.c_str(), read.refusal.c_str());
        return kExitReportFailed;
    }
    report::PulsePeriod period = report::joinPeriod(read.days, commandLine.reportFrom, commandLine.reportTo);
    if (commandLine.json) {
        std::fputs(report::figuresJson(report::pulseFigures(period)).c_str(), stdout);
        return 0;
    }
    const auto fail = [&](const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", commandLine.program.c_str(), why.c_str());
        return kExitReportFailed;
    };
    // Refused before the drawing, which can take a while.
    if (const auto refusal = report::outputRefusal(files, names.output, read.identities))
        return fail(*refusal);
    report::ReportPicture picture =
        report::reportPicture(std::move(period), commandLine.reportFrom, commandLine.reportTo);
    picture.host = QSysInfo::machineHostName().toStdString();
    picture.sources = sourcesText(read.names);
    picture.inputs = read.identities;
    const std::string bytes = report::pulseReportBytes(names.output, picture);
    const StopsHeld whileWritten;
    if (const auto failure = report::writePulseReport(files, names.output, bytes, picture.inputs))
        return fail(*failure);
    return 0;
}

}  // namespace ostrel::app
