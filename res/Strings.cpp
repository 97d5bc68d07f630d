// The string table.
#include "res/Strings.h"

namespace ostrel::res {

const char* loadString(int id) {
    switch (id) {
    case IDS_ABOUTITEM:
        return "&About Ostrelo...";
    default:
        return "";
    }
}

}  // namespace ostrel::res
