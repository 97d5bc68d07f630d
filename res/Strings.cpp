// The string table.
#include "res/Strings.h"

namespace ostrel::res {

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
const char* loadString(int id) {
    switch (id) {
        case IDS_ABOUTITEM:
            return "&About Ostrelo...";
        case IDS_LOGPULSES:
            return "&Log pulses to file";
        case IDS_COMPENSATE:
            return "Compensate the port's &delay";
        case IDS_CHECKSETUP:
            return "Check &setup…";
        case IDS_PULSESHAPE:
            return "Pulse schedule and s&hape…";
        case IDS_PULSELOG:
            return "Pulse lo&g…";
        case IDS_STARTAT:
            return "S&tart at…";
        default:
            // An unknown id gives an empty string, never nullptr, so the result can be used
            // without a null test.
            return "";
    }
}

}  // namespace ostrel::res
