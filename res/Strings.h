// The string table, the icon and the version record.
#pragma once

namespace ostrel::res {

inline constexpr int IDS_ABOUTITEM = 101;
inline constexpr int IDS_LOGPULSES = 102;
inline constexpr int IDS_COMPENSATE = 103;
inline constexpr int IDS_CHECKSETUP = 104;
inline constexpr int IDS_PULSESHAPE = 105;
inline constexpr int IDS_PULSELOG = 106;
inline constexpr int IDS_STARTAT = 107;
inline constexpr int IDI_PULSE = 128;

// @return string `id` of the table, or "" when there is none.
const char* loadString(int id);

// Resource paths of the icon's renderings, smallest first.
inline constexpr const char* kIconFiles[] = {":/icons/ostrelo-16.png", ":/icons/ostrelo-32.png",
                                             ":/icons/ostrelo-48.png"};

inline constexpr const char* kProductName = "Ostrel";
inline constexpr const char* kFileDescription = "Ostrel executable";
inline constexpr const char* kFileVersion = "1, 5, 0, 0";

}  // namespace ostrel::res
