#pragma once
// The program's name and version as the user sees it: the main window's
// title, the about window, the application name, the session record and the
// settings file's "program=" line. UTF-8; Qt code takes it through
// QString::fromUtf8.
#include <string_view>

namespace rzk {

inline constexpr std::string_view kProgramTitle = "ПрогРЗК 1.14";

// The program's name without its version: the application name, which names
// the folders of its data (the register, its queue) and settings, so that a
// new version finds what the old one kept. The window and the headless
// program both take it.
inline constexpr std::string_view kProgramName = "ПрогРЗК";

}  // namespace rzk
