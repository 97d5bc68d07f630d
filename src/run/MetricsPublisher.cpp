// Writes the metrics file on time, through the files' whole-file publication.
#include "run/MetricsPublisher.h"

#include <cstring>

namespace ostrel::run {

// Hands a run's figures to WholeFiles as one text, at once or when the interval is over, and keeps
// the last write's failure for the caller to read.
MetricsPublisher::MetricsPublisher(os::WholeFiles& files, std::string path, std::string version)
    : files_(files), path_(std::move(path)), version_(std::move(version)) {}

void MetricsPublisher::publish(status::RunFigures figures, Clock::time_point now) {
    if (!enabled())
        return;
    figures.version = version_;
    // Set before the outcome is known, so that a failed write also waits kInterval before
    // publishIfDue tries again.
    lastWrite_ = now;
    if (const int error = files_.publish(path_, status::metricsText(figures)); error != 0)
        failure_ = "metrics file " + path_ + " not written: " + std::strerror(error);
    else
        failure_.reset();
}

void MetricsPublisher::publishIfDue(const status::RunFigures& figures, Clock::time_point now) {
    if (enabled() && (!lastWrite_ || now - *lastWrite_ >= kInterval))
        publish(figures, now);
}

}  // namespace ostrel::run
