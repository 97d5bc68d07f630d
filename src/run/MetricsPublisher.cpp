// Writes the metrics file on time, through the files' whole-file publication.
#include "run/MetricsPublisher.h"

#include <cstring>

namespace ostrel::run {

std::optional<std::string> metricsPathRefusal(os::WholeFiles& files, const std::string& path) {
    if (const std::string other = files.otherThanAFile(path); !other.empty())
        return "--metrics " + path + " is " + other + ", not a regular file: name a file that holds the metrics alone.";
    return std::nullopt;
}

MetricsPublisher::MetricsPublisher(os::WholeFiles& files, std::string path, std::string version)
    : files_(files), path_(std::move(path)), version_(std::move(version)) {}

// Taken by value so that the version can be filled in without touching the caller's figures. It
// does not ask due(): the first and the last figures are written even inside the interval.
void MetricsPublisher::publish(formats::RunFigures figures, Clock::time_point now) {
    if (!enabled())
        return;
    figures.version = version_;
    // Set before the outcome is known: a write that fails at 0 s is tried again from 10 s on, not
    // at each call.
    lastWrite_ = now;
    const std::string text = formats::metricsText(figures);
    if (const int error = files_.publish(path_, text); error != 0) {
        failure_ = "metrics file " + path_ + " not written: " + std::strerror(error);
        // failure_ stays set whatever this returns, so the stop still reports the failed
        // replacement.
        if (!figures.running)
            (void)files_.overwrite(path_, text);
    } else {
        failure_.reset();
    }
}

void MetricsPublisher::publishIfDue(const formats::RunFigures& figures, Clock::time_point now) {
    if (due(now))
        publish(figures, now);
}

}  // namespace ostrel::run
