#pragma once
// Values of the settings as the windows show them, for the texts that list
// them outside the windows (the commissioning record, the device journal,
// the command line): the operating mode by its name, a telephone number as
// its edit shows it with the rights its boxes show, a write by the fields it
// sets. UTF-8 texts; the raw value stays what the file and the wire hold.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/settings_file.h"

namespace rzk {

// The operating mode's choices in the main window's list, by their wire digit.
inline constexpr std::array<std::string_view, 2> kOperatingModeNames{"любых изменениях", "авариях"};

// A telephone number's wire line ("8" + ten digits, rights after them for
// numbers 1 and 2; all zeros for an empty slot) as "8(916)777-88-99",
// "голосовая связь" / "аварийная рассылка" after it where allowed, and
// "не задан" for the empty slot. A line of another form: empty.
std::string ShownPhoneLine(std::string_view line);

// A field's value as the windows show it, where they show it otherwise than
// the file holds it (the mode, the telephone numbers); empty where the value
// is shown as it stands.
std::string ShownFieldValue(SettingsGroupId group, std::string_view name, std::string_view value);

// What a write command sets, as (field title, shown value) pairs: the mode
// write as the mode, a telephone number write as the number. Absent for
// every other command (they are shown as they were sent, field by field
// where they carry a block).
std::optional<std::vector<std::pair<std::string, std::string>>> ShownWrite(std::string_view command);

}  // namespace rzk
