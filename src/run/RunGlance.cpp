// The notices' latch.
#include "run/RunGlance.h"

#include <algorithm>

namespace ostrel::run {

std::vector<RunNotice> NoticeLatch::mark(std::vector<RunNotice> current) {
    for (RunNotice& notice : current)
        notice.fresh = std::find(last_.begin(), last_.end(), std::make_pair(notice.topic, notice.text)) == last_.end();
    // Replaced only after the comparison above; a topic absent from this refresh drops out, so its
    // notice is fresh when it returns with the same text.
    last_.clear();
    for (const RunNotice& notice : current)
        last_.emplace_back(notice.topic, notice.text);
    return current;
}

void NoticeLatch::said(NoticeTopic topic, std::string text) {
    // Dropped first, so the topic keeps one remembered text.
    forget(topic);
    last_.emplace_back(topic, std::move(text));
}

void NoticeLatch::forget(NoticeTopic topic) {
    std::erase_if(last_, [topic](const auto& notice) { return notice.first == topic; });
}

}  // namespace ostrel::run
