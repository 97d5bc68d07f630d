// errno names and texts from the C library, which is the one place that knows them.
#include "text/ErrorName.h"

#include <cstring>

namespace ostrel::text {

std::string errnoName(int error) {
    const char* name = ::strerrorname_np(error);
    return name != nullptr ? name : "errno " + std::to_string(error);
}

std::string errnoText(int error) {
    // The GNU strerror_r, which may return a static string instead of filling the buffer.
    char buffer[128];
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    if (text == nullptr || ::strerrorname_np(error) == nullptr) {
        return "errno " + std::to_string(error);
    }
    return text;
}

}  // namespace ostrel::text
