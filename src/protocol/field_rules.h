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

// What a field's value must look like beyond its characters.
enum class FieldForm {
    Text,            // free text, may be empty
    RequiredText,    // free text, not empty
    Choice,          // one of the words in `choices`
    Flags,           // "0"/"1" characters, between minBytes and maxBytes of them
    Digits,          // decimal digits, between minBytes and maxBytes of them
    WholeNumber,     // what the window's whole-number conversion takes, as typed
    WholeOrEmpty,    // empty, or a whole number as typed
    LevelOrEmpty,    // empty, or a level edit's number with one "0" appended (LevelToWire)
    LevelRow,        // two levels joined by ";" (a drainage row)
    Levels,          // six levels joined by ";" (well control)
    PlainLevels,     // six digit texts joined by ";" (six-well control)
    SmsComma,        // two recipients "0"-"5" joined by ","
    SmsSemicolon,    // joined by ";"
    OptionsPhone,    // "0", or ten digits beginning with 9
    PhoneLine,       // "8" + ten digits (+ two rights "0"/"1"), or all zeros; length maxBytes
    DeviceRecord,    // five digits: type, bus number, speed
    AnalogLayout,    // type 0-2, unit 00-20, four sensor values with their point in one place
    DiscreteLayout,  // five "0"/"1" then "000"
    Coefficient,     // "0d.ddd"
};

// The rule of one field: its longest value in bytes, its form, the fewest
// bytes of a Flags or Digits value, and the words of a Choice (each followed
// by "|"; "|" alone is the empty word). The tagged blocks keep their fields'
// rules in their tables (kFtpTags, kWaterTags, kDrainageTags, kOptionsTags).
struct FieldRule {
    constexpr FieldRule(std::size_t max, FieldForm kind, std::size_t min = 0, std::string_view words = {})
        : maxBytes(max), form(kind), minBytes(min), choices(words)
    {
    }

    std::size_t maxBytes;
    FieldForm form;
    std::size_t minBytes;
    std::string_view choices;
};

// Free texts: the FTP block's names and the command lists; longer ones are
// refused by the windows and in files alike.
inline constexpr std::size_t kFieldTextBytes = 255;
// A whole number as typed: a sign and ten digits.
inline constexpr std::size_t kFieldNumberBytes = 11;
// A level edit holds four digits at most: "9999" goes as "99990".
inline constexpr std::size_t kFieldLevelBytes = 5;
// A six-well level or emergency edit: digits, at most ten.
inline constexpr std::size_t kFieldPlainBytes = 10;
// A "0"/"1" switch.
inline constexpr FieldRule kFlagRule{1, FieldForm::Flags, 1};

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
