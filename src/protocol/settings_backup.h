#pragma once
// What a settings backup says to the device for each group of the settings
// snapshot (settings_file.h), and how it reads the answers: the read requests,
// the write commands built from a saved group, the answers folded into a
// group, and the field-by-field comparison of two copies of a group. Built on
// the same helpers the windows use (BlockReadRequest, BlockWriter, the
// telephone, device-table, allowed-commands and sensor-unit commands), but the
// values stay the wire texts: nothing passes through a control's form.
//
// Commands are texts for SendCommand (no checksum, no LF); sensor-unit
// commands are already nested ("!#MRN000u1" + inner checksum + CR). Answers
// are verified frame texts, "$" up to the checksum, checksum included.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/frame.h"
#include "protocol/settings_file.h"

namespace rzk {

// The requests that read a group, one exchange each, in order.
std::vector<std::string> GroupReadCommands(SettingsGroupId id);

// What one answer says.
enum class AnswerKind {
    Taken,       // the expected answer: its values were taken (read) or the write was accepted
    Refused,     // "Z", a refused write ("N" after the code letter), a sensor unit's "$~Z", "$~B", "$~S"
    Absent,      // "$~N": no sensor unit on the bus
    Unexpected,  // an answer to something else, or one cut short: no answer to this request
};

// Folds the answer to read request `index` (GroupReadCommands) into the group:
// its fields are appended in the device's order. The group's state is left to
// the caller. An answer with a value longer than its field holds
// (FieldMaxBytes) is Unexpected and adds nothing.
AnswerKind TakeReadAnswer(SettingsGroup& group, std::size_t index, const std::string& frame);

// The commands that write a read group back, in order: every field as it was
// read, tagged blocks in their block's field order, device records by their
// numbers. Empty (and problem set, in Russian: GroupWriteProblem, naming the
// field and the reason) when the group cannot be written: not read, or a value
// its window could not send (field_rules.h). Nothing of such a group is sent.
std::vector<std::string> GroupWriteCommands(const SettingsGroup& group, std::string* problem = nullptr);

// Whether the answer to write command `index` accepted it.
AnswerKind CheckWriteAnswer(SettingsGroupId id, std::size_t index, const std::string& frame);

// One field that differs between two copies of a group (a saved one and the
// device's). occurrence counts repeated names (the drainage rows) from 1; a
// value absent on one side is nothing there.
struct FieldDifference {
    std::string name;
    int occurrence = 1;
    std::optional<std::string> first;
    std::optional<std::string> second;

    bool operator==(const FieldDifference&) const = default;
};

// The fields of two read groups that differ, in the group's field order
// (first's fields, then those only second has). Empty when both hold the
// same values. Meaningful only when both are Read.
std::vector<FieldDifference> CompareGroups(const SettingsGroup& first, const SettingsGroup& second);

// The version text of a "V" answer to kVersionRequest (VersionText), nothing
// for any other answer.
std::optional<std::string> VersionFromAnswer(const std::string& frame);

}  // namespace rzk
