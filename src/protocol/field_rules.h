#pragma once
// The rules a value must meet to leave for the device, kept once for every
// writer: the settings windows, the backup's write of a saved file and the
// command line all check a value here before it is built into a command, so a
// file can send only what the window of its group could send.
//
// Each field of each group (settings_file.h names them) has one rule:
// - its length: the longest value the device keeps there (FieldMaxBytes);
// - its characters: no value may carry what the device reads as structure.
//   "<" and ">" open a tag inside a block, CR and LF end a value or the
//   command, a byte below 0x20 or 0x7F is no text; "!" and "$" begin a
//   command or a reply on the line, and "at+gmm" and "$DEDAV" (in any case)
//   are the connection handshake, which an echo of the value would set off;
// - its form, where it has one: the digits, flags and words the window
//   writes there, levels, telephone lines, device records, sensor layouts.
// Free texts (the FTP block's names, folders and passwords, the allowed
// command lists) have the first two only.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/settings_file.h"

namespace rzk {

// The longest value field `field` of group `id` may hold, in bytes (wire
// bytes, Windows-1251); 0 for a name the group does not have. A settings file
// holding a longer value is refused on opening.
std::size_t FieldMaxBytes(SettingsGroupId id, std::string_view field);

// Why `value` cannot be written as field `field` of group `id` (one Russian
// phrase, e.g. "содержит «<»", "длиннее 10 байт", "ожидается 0 или 1"),
// empty when it can be written.
std::string FieldWriteProblem(SettingsGroupId id, std::string_view field, std::string_view value);

// How the engineer knows a field of a group in a message (UTF-8): "поле
// «host»", "запись прибора 3", "строка номера 2", "список команд номера 4",
// "настройки канала 9", "коэффициент канала 1".
std::string FieldTitle(SettingsGroupId id, std::string_view field);

// Why a read group cannot be written as a whole (one Russian sentence naming
// the field and the reason: FieldTitle + ": " + FieldWriteProblem, or what
// the group lacks), empty when every command of it can be built. Checks every
// field, a field the group does not have or has too often, a tagged block
// without one of its fields, and the device records: numbered 1 to their
// count, each number once, within 1-32, at least one record.
std::string GroupWriteProblem(const SettingsGroup& group);

// GroupWriteProblem of a block a window built (its fields in write order,
// from WaterFields, DrainageFields, OptionsFields): the window shows it and
// sends nothing.
std::string BlockWriteProblem(SettingsGroupId id, std::vector<SettingsField> fields);

}  // namespace rzk
