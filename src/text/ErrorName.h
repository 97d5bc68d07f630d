// Names and texts for errno values, for status lines and logs.
#pragma once

#include <string>

namespace ostrel::text {

// @return the errno's symbolic name ("EIO", "ENODEV"), or "errno <n>" for a
// value the C library does not know.
std::string errnoName(int error);

// @return the C library's description ("No such device"), or "errno <n>".
std::string errnoText(int error);

}  // namespace ostrel::text
