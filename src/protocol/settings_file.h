#pragma once
// A saved copy of a device's settings: the snapshot of every settings group
// of the device, each with its state (read, refused, not answered, unit
// absent, not read) and its wire texts, and the text file it is kept in.
//
// The snapshot holds what the device sent, byte for byte: every value is the
// Windows-1251 text of one field as it travels on the line (a block tag's
// value, a telephone line, a device record, a sensor-unit layout). Nothing is
// converted to a control's form, so writing a group back sends exactly what
// was read.
//
// The file ("*.rzk", described for the engineer in docs/settings-file.md) is
// UTF-8 text, one section per group, one field a line, in the device's own
// order, so two saved copies compare well with any text diff:
//
//   # comment lines begin with "#"; blank lines are ignored
//   progrzk-settings 1                  first line that is not a comment
//   program=ПрогРЗК 1.14                header: key=value up to the first section
//   saved=2026-12-12 20:10:05
//   device=RZK65 v3.05 MERAN            the version text, when it was read
//   [mode] read                         "[" section "] " state [" " answer]
//   mode=0                              field=value: the wire text
//   [water] refused $RZCZ               a refused group: the device's answer
//   [sensor_calibration] no-answer
//   [end]                               last line: a file cut short lacks it
//
// Every group has its section, in the order of SettingsGroupId, and only the
// fields of its own kind (SettingsGroupFields). Values are the wire bytes
// decoded as Windows-1251 and written in UTF-8; a byte that has no character
// there, a control byte and the backslash are escaped ("\\", "\xHH", two
// uppercase or lowercase hex digits), so every byte string survives the trip
// through the file. A value runs from behind the "=" to the end of the line,
// blanks included.
//
// The Windows-1251 characters come from the program's one codec (the user
// interface builds the WireCharset from it); this layer holds no code table.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rzk {

// ---- Groups ----------------------------------------------------------------

// The groups of a device's settings, in file and reading order.
enum class SettingsGroupId : int {
    Mode = 0,           // [mode]: the operating mode digit ("!RZSr" / "!RZSR")
    Phones,             // [phones]: the five number lines with the rights of 1 and 2 ("!RZSf" / "!RZSF")
    DeviceTable,        // [device_table]: the records of attached units ("!RZSc" / "!RZSC")
    Ftp,                // [ftp]: the block "ftp"
    TransferModes,      // [transfer_modes]: the four transfer-mode digits ("!RZCr" / "!RZCR")
    Water,              // [water]: the well-control block
    Drainage,           // [brn]: the drainage block
    Options,            // [options]: the six-well block
    AllowedCommands,    // [allowed_commands]: the command list of each number 1-5 ("!RZCu" / "!RZCU")
    SensorChannels,     // [sensor_channels]: the sensor unit's analog channels 1-5 and discrete block 9
    SensorCalibration,  // [sensor_calibration]: the sensor unit's coefficients of channels 1-5
};
inline constexpr std::size_t kSettingsGroupCount = 11;

// All groups in order, for loops.
const std::array<SettingsGroupId, kSettingsGroupCount>& AllSettingsGroups();

// The section name in the file ("mode", "device_table", "brn", ...); a
// tagged block's group is named as its block (kFtpBlock ... kOptionsBlock).
std::string_view SettingsGroupSection(SettingsGroupId id);
// The group as the engineer knows it (UTF-8): "Режим работы", "Телефоны и права", ...
std::string_view SettingsGroupTitle(SettingsGroupId id);
// The group of a section name, nothing for an unknown one.
std::optional<SettingsGroupId> SettingsGroupBySection(std::string_view section);

// The fields a group may hold, in the device's order. A field marked repeated
// may occur several times (the drainage block's "level" rows, at most
// maxCount); any other field at most once. Device records are "1"-"32",
// telephone lines and command lists "1"-"5", sensor channels "1"-"5" and "9"
// (the discrete block).
struct SettingsFieldKind {
    std::string_view name;
    int maxCount = 1;
};
const std::vector<SettingsFieldKind>& SettingsGroupFields(SettingsGroupId id);

// ---- Snapshot --------------------------------------------------------------

enum class GroupState {
    NotRead,   // not asked (the copy was cancelled before it), or never read
    Read,      // every exchange of the group answered: the fields hold it
    Refused,   // the device refused a request ("Z", "N"): answer holds what it said
    NoAnswer,  // a request got no answer (or only a broken one) in its time
    Absent,    // the sensor unit is not on the device's bus ("$~N"): nothing to keep
};

// "not-read", "read", "refused", "no-answer", "absent": the file's words.
std::string_view GroupStateWord(GroupState state);
// "не прочитано", "прочитано", "отказ устройства", "нет ответа", "нет блока МЕРАН" (UTF-8).
std::string_view GroupStateTitle(GroupState state);

// One field: its name (ASCII, SettingsGroupFields) and its value, the wire
// text exactly as the device sent it (Windows-1251 bytes).
struct SettingsField {
    std::string name;
    std::string value;

    bool operator==(const SettingsField&) const = default;
};

struct SettingsGroup {
    SettingsGroupId id = SettingsGroupId::Mode;
    GroupState state = GroupState::NotRead;
    // Read: every field the device sent, in its order (a block tag the reply
    // lacked is not here, which is not the same as an empty value). Other
    // states: none.
    std::vector<SettingsField> fields;
    // Refused or Absent: the device's answer without its checksum ("$RZCZ",
    // "$RZCFN", "$~N"); empty otherwise.
    std::string answer;

    // The value of the n-th (1-based) field of that name, nothing when absent.
    const std::string* Field(std::string_view name, int occurrence = 1) const;

    bool operator==(const SettingsGroup&) const = default;
};

struct SettingsSnapshot {
    std::string program;  // UTF-8, e.g. "ПрогРЗК 1.14"
    std::string saved;    // UTF-8, local time "YYYY-MM-DD HH:MM:SS"
    std::string device;   // the device's version text (wire bytes), empty when not read
    // One per group, index = static_cast<int>(SettingsGroupId); every id set.
    std::array<SettingsGroup, kSettingsGroupCount> groups;

    SettingsSnapshot();  // every group NotRead, with its id
    SettingsGroup& Group(SettingsGroupId id) { return groups[static_cast<std::size_t>(id)]; }
    const SettingsGroup& Group(SettingsGroupId id) const { return groups[static_cast<std::size_t>(id)]; }

    bool operator==(const SettingsSnapshot&) const = default;
};

// ---- File ------------------------------------------------------------------

// The character of each Windows-1251 byte as UTF-8, as the program's codec
// gives it; an empty entry is a byte without a character (it is escaped).
struct WireCharset {
    std::array<std::string, 256> chars;
};

inline constexpr std::string_view kSettingsFileMagic = "progrzk-settings 1";

// The file text (UTF-8) of a snapshot. Never fails: every byte has a form.
std::string WriteSettingsFile(const SettingsSnapshot& snapshot, const WireCharset& charset);

// A file's bytes read back. On failure snapshot is empty and error holds one
// Russian sentence naming what is wrong (and line its 1-based line, 0 for the
// file as a whole): not UTF-8, not a settings file, a newer format, cut short
// (no "[end]"), an unknown or missing or repeated group, an unknown field, an
// unknown state, a malformed escape, a character without a Windows-1251 form,
// fields in a group that was not read, a value longer than its field holds
// (FieldMaxBytes). A value that breaks its field's other rules (a line break,
// a "<", a wrong form) opens as it was saved: the device sent it; only its
// write is refused (GroupWriteCommands).
struct SettingsFileResult {
    std::optional<SettingsSnapshot> snapshot;
    std::string error;
    int line = 0;
};
SettingsFileResult ParseSettingsFile(std::string_view bytes, const WireCharset& charset);

// One wire value as the file writes it, and back (nothing for a malformed
// escape or a character without a Windows-1251 form).
std::string EscapeWireValue(std::string_view wire, const WireCharset& charset);
std::optional<std::string> UnescapeWireValue(std::string_view utf8, const WireCharset& charset);

}  // namespace rzk
