/*
 * Turns each settings group into device exchanges and back. GroupReadCommands gives the requests
 * in order, and the caller passes each answer to TakeReadAnswer with that request's position as
 * `index`. TakeAnswer derives the phone number or sensor channel from `index` and appends fields,
 * and TakeReadAnswer rolls them back if any value exceeds its field's length bound.
 * GroupWriteCommands rebuilds commands from the stored wire texts once GroupWriteProblem passes,
 * CheckWriteAnswer judges each reply, and CompareGroups diffs two groups by field name and
 * occurrence.
 */
#include "protocol/settings_backup.h"

#include <algorithm>

#include "protocol/allowed_commands.h"
#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/device_table.h"
#include "protocol/field_rules.h"
#include "protocol/frame.h"
#include "protocol/ftp_block.h"
#include "protocol/phones.h"
#include "protocol/sensor_unit.h"
#include "protocol/tagged_block.h"

namespace rzk {

namespace {

using Id = SettingsGroupId;

// Every handler below tests this first, so a sensor-unit answer is never read as a main-unit
// answer or the reverse.
bool IsSensorFrame(const std::string& frame)
{
    return CharAt(frame, 2) == '~';
}

// Sensor-unit channels of the group, in request order.
std::vector<int> SensorChannelsOf(Id id)
{
    // The discrete block (9) belongs only to the channel group; calibration covers channels 1-5.
    // TakeAnswer maps `index` to this list, so request order and answer index must agree.
    if (id == Id::SensorChannels)
        return {1, 2, 3, 4, 5, 9};
    return {1, 2, 3, 4, 5};
}

// What a sensor-unit frame that is not the expected answer says: "$~N" no
// unit, "$~Z"/"$~B"/"$~S" refused, anything else is no answer to this request.
AnswerKind SensorStatus(const std::string& frame)
{
    // Only a frame shorter than six characters counts as a failure report, so a full answer with
    // one of these letters there is not mistaken for one; "N" gives Absent, and "B", "S" or "Z"
    // give Refused.
    if (frame.size() < 6 && SensorFailure(CharAt(frame, 3)))
        return CharAt(frame, 3) == 'N' ? AnswerKind::Absent : AnswerKind::Refused;
    return AnswerKind::Unexpected;
}

// A main-unit frame that is not the expected answer: "Z" refused, else none.
AnswerKind DeviceStatus(const std::string& frame)
{
    // A sensor frame never counts as a main-unit refusal, even if position 5 of its body holds
    // "Z".
    if (!IsSensorFrame(frame) && CharAt(Body(frame), 5) == 'Z')
        return AnswerKind::Refused;
    return AnswerKind::Unexpected;
}

std::string Numbered(int n)
{
    return std::to_string(n);
}

void Add(SettingsGroup& group, std::string name, std::string value)
{
    group.fields.push_back({std::move(name), std::move(value)});
}

// Accepts only a main-unit "f" answer; anything else goes to DeviceStatus so a "Z" refusal still
// shows as Refused.
AnswerKind TakeBlock(SettingsGroup& group, const std::string& frame)
{
    const std::string_view body = Body(frame);
    if (IsSensorFrame(frame) || CharAt(body, 5) != 'f')
        return DeviceStatus(frame);
    const std::string_view block = SettingsGroupSection(group.id);
    // Read as the block's own parse reads it: the drainage block left to
    // right, as the device sends its rows.
    const auto add = [&](const SettingsFieldKind& kind, const std::string& value) {
        Add(group, std::string(kind.name), value);
    };
    if (group.id == Id::Drainage)
        TakeBlockTags(body, SettingsGroupFields(group.id), add);
    else
        ReadBlockTags(body, SettingsGroupFields(group.id), add);
    // An answer that carries none of the block's tags nor the block itself
    // is not this block.
    if (group.fields.empty() && FindTag(body, block) == 0)
        return AnswerKind::Unexpected;
    return AnswerKind::Taken;
}

// Every sensor-unit read and write of the backup goes out through this one wrapper.
std::string Nested(const std::string& inner)
{
    return NestSensorCommand(inner);
}

}  // namespace

// The order returned here fixes the `index` TakeReadAnswer checks against: allowed commands get
// one request per phone, index 0 for phone 1, and sensor groups one per channel of
// SensorChannelsOf.
std::vector<std::string> GroupReadCommands(SettingsGroupId id)
{
    switch (id) {
    case Id::Mode:
        return {"!RZSr"};
    case Id::Phones:
        return {"!RZSf"};
    case Id::DeviceTable:
        return {"!RZSc"};
    case Id::TransferModes:
        return {std::string(kTransferModesRead)};
    case Id::Ftp:
    case Id::Water:
    case Id::Drainage:
    case Id::Options:
        return {BlockReadRequest(SettingsGroupSection(id))};
    case Id::AllowedCommands: {
        std::vector<std::string> out;
        for (int n = 1; n <= kPhoneCount; ++n)
            out.push_back(AllowedCommandsRequest(n));
        return out;
    }
    case Id::SensorChannels:
    case Id::SensorCalibration: {
        std::vector<std::string> out;
        for (const int ch : SensorChannelsOf(id))
            out.push_back(Nested(id == Id::SensorChannels ? SensorReadCommand(ch) : CalibrationReadCommand(ch)));
        return out;
    }
    }
    // Reached only for an id the switch does not list; such a group has nothing to read.
    return {};
}

namespace {

// The answer folded in as it came (TakeReadAnswer adds the length bound).
AnswerKind TakeAnswer(SettingsGroup& group, std::size_t index, const std::string& frame)
{
    // Each case checks the code letter before reading anything, and a mismatch goes to
    // DeviceStatus or SensorStatus, so a refusal is told apart from a stray answer.
    const std::string_view body = Body(frame);
    switch (group.id) {
    case Id::Mode:
        // The size check rejects an answer that ends before position 6, so Tail never starts past
        // the end.
        if (IsSensorFrame(frame) || CharAt(body, 5) != 'r' || body.size() < 6)
            return DeviceStatus(frame);
        Add(group, "mode", Tail(body, 6));
        return AnswerKind::Taken;
    case Id::Phones: {
        if (IsSensorFrame(frame) || CharAt(body, 5) != 'f' || CharAt(body, 4) != 'S')
            return DeviceStatus(frame);
        const PhoneLines lines = SplitPhoneReply(frame);
        // Without the first line the answer is not a phones answer and nothing is added; later
        // lines that are missing are skipped, and each kept line keeps its phone's number as its
        // name.
        if (!lines[0])
            return AnswerKind::Unexpected;
        for (int n = 1; n <= kPhoneCount; ++n)
            if (const auto& line = lines[static_cast<std::size_t>(n - 1)])
                Add(group, Numbered(n), *line);
        return AnswerKind::Taken;
    }
    case Id::DeviceTable: {
        if (IsSensorFrame(frame) || CharAt(body, 5) != 'c')
            return DeviceStatus(frame);
        std::vector<DeviceRecord> records;
        // A table that fails to convert counts as no answer instead of letting EConvertError reach
        // the caller; nothing has been added at this point.
        try {
            records = ParseDeviceTableReply(frame);
        } catch (const EConvertError&) {
            return AnswerKind::Unexpected;
        }
        int n = 0;
        // Records are named 1, 2, ... in reply order; each value joins type, number and speed,
        // which GroupWriteCommands splits again at offsets 0, 1-3 and 4.
        for (const auto& r : records)
            Add(group, Numbered(++n), r.type + r.number + r.speed);
        return AnswerKind::Taken;
    }
    case Id::TransferModes:
        if (IsSensorFrame(frame) || CharAt(body, 5) != 'r' || body.size() < 6)
            return DeviceStatus(frame);
        Add(group, "modes", Tail(body, 6));
        return AnswerKind::Taken;
    case Id::Ftp:
    case Id::Water:
    case Id::Drainage:
    case Id::Options:
        return TakeBlock(group, frame);
    case Id::AllowedCommands: {
        // Index 0 expects "1", index 1 expects "2", so the answer must carry the phone number of
        // the request at that index.
        const char number = static_cast<char>('1' + index);
        if (IsSensorFrame(frame) || CharAt(body, 5) != 'u' || CharAt(body, 6) != number)
            return DeviceStatus(frame);
        Add(group, std::string(1, number), Tail(body, 7));
        return AnswerKind::Taken;
    }
    case Id::SensorChannels:
    case Id::SensorCalibration: {
        const auto channels = SensorChannelsOf(group.id);
        // Keeps an index past the group's request list from reading beyond channels.
        if (index >= channels.size())
            return AnswerKind::Unexpected;
        // Channel 9 gives "9", the discrete block's digit.
        const char ch = static_cast<char>('0' + channels[index]);
        const char letter = group.id == Id::SensorChannels ? 'u' : 'd';
        // "$~000" + letter + channel + the stored layout.
        if (!IsSensorFrame(frame) || CharAt(body, 6) != letter || CharAt(body, 7) != ch || body.size() < 8)
            return IsSensorFrame(frame) ? SensorStatus(frame) : DeviceStatus(frame);
        // The field is named by the channel digit and holds everything from position 8, the layout
        // GroupWriteCommands appends to the write prefix unchanged.
        Add(group, std::string(1, ch), Tail(body, 8));
        return AnswerKind::Taken;
    }
    }
    return AnswerKind::Unexpected;
}

}  // namespace

AnswerKind TakeReadAnswer(SettingsGroup& group, std::size_t index, const std::string& frame)
{
    // The field count before the answer marks which fields to drop if a value proves too long.
    const std::size_t before = group.fields.size();
    const AnswerKind kind = TakeAnswer(group, index, frame);
    if (kind != AnswerKind::Taken)
        return kind;
    // A value longer than its field holds is no answer of this group (the
    // device's buffers are not that long): kept, it would make a copy that
    // cannot be opened again (ParseSettingsFile refuses it).
    for (std::size_t i = before; i < group.fields.size(); ++i)
        if (group.fields[i].value.size() > FieldMaxBytes(group.id, group.fields[i].name)) {
            // Drops only this answer's fields; those from earlier answers of the group stay.
            group.fields.resize(before);
            return AnswerKind::Unexpected;
        }
    return kind;
}

std::vector<std::string> GroupWriteCommands(const SettingsGroup& group, std::string* problem)
{
    // Every value passes its field's rule before anything is built: a group
    // with one value the window could not send is not written at all.
    if (std::string why = GroupWriteProblem(group); !why.empty()) {
        if (problem)
            *problem = std::move(why);
        return {};
    }
    std::vector<std::string> out;
    switch (group.id) {
    case Id::Mode:
        if (const std::string* mode = group.Field("mode"))
            out.push_back("!RZSR" + *mode);
        break;
    case Id::Phones:
        for (int n = 1; n <= kPhoneCount; ++n)
            if (const std::string* line = group.Field(Numbered(n)))
                out.push_back("!RZSF" + Numbered(n) + *line);
        break;
    case Id::DeviceTable: {
        // By their numbers, whatever order the file lists them in.
        std::vector<DeviceRecord> records;
        for (int n = 1; n <= kMaxDevices; ++n)
            if (const std::string* record = group.Field(Numbered(n)))
                records.push_back({(*record)[0], record->substr(1, 3), (*record)[4]});
        out.push_back(DeviceTableWriteCommand(records));
        break;
    }
    case Id::TransferModes:
        if (const std::string* modes = group.Field("modes"))
            out.push_back("!RZCR" + *modes);
        break;
    case Id::Ftp:
    case Id::Water:
    case Id::Drainage:
    case Id::Options: {
        // In the block's own order, as its window writes it: the device
        // reads the drainage rows only where they stand.
        BlockWriter writer(SettingsGroupSection(group.id));
        // Field(name, k) for k = 1 up to maxCount takes repeated rows such as the drainage ones in
        // the order they were stored.
        for (const auto& kind : SettingsGroupFields(group.id))
            for (int k = 1; k <= kind.maxCount; ++k)
                if (const std::string* value = group.Field(kind.name, k))
                    writer.Add(kind.name, *value);
        out.push_back(writer.Finish());
        break;
    }
    case Id::AllowedCommands:
        for (int n = 1; n <= kPhoneCount; ++n)
            if (const std::string* list = group.Field(Numbered(n)))
                out.push_back(AllowedCommandsWrite("$RZCu" + Numbered(n) + *list));
        break;
    case Id::SensorChannels:
        for (const int ch : SensorChannelsOf(group.id))
            if (const std::string* layout = group.Field(Numbered(ch)))
                out.push_back(Nested("#MRN000U" + Numbered(ch) + *layout));
        break;
    case Id::SensorCalibration:
        for (const int ch : SensorChannelsOf(group.id))
            if (const std::string* k = group.Field(Numbered(ch)))
                out.push_back(Nested(CalibrationWriteCommand(ch, *k)));
        break;
    }
    // A group whose fields match none of its commands sends nothing and reports that it has no
    // values.
    if (out.empty()) {
        if (problem)
            *problem = "в группе нет ни одного значения";
        return {};
    }
    return out;
}

// The index is not used: every write of a group is judged by the same code letter.
AnswerKind CheckWriteAnswer(SettingsGroupId id, std::size_t, const std::string& frame)
{
    const std::string_view body = Body(frame);
    if (id == Id::SensorChannels || id == Id::SensorCalibration) {
        const char letter = id == Id::SensorChannels ? 'U' : 'D';
        // A sensor write is accepted when the answer echoes "U" or "D" at position 6 and reaches
        // at least 8 characters.
        if (IsSensorFrame(frame) && CharAt(body, 6) == letter && body.size() >= 8)
            return AnswerKind::Taken;
        return IsSensorFrame(frame) ? SensorStatus(frame) : DeviceStatus(frame);
    }
    // "F" stays for phones and the four tagged blocks.
    char expected = 'F';
    switch (id) {
    case Id::Mode:
    case Id::TransferModes:
        expected = 'R';
        break;
    case Id::DeviceTable:
        expected = 'C';
        break;
    case Id::AllowedCommands:
        expected = 'U';
        break;
    default:
        break;
    }
    if (IsSensorFrame(frame) || CharAt(body, 5) != expected)
        return DeviceStatus(frame);
    // A refused settings write: "N" right after the code letter.
    if (CharAt(body, 6) == 'N' && id != Id::Mode && id != Id::Phones && id != Id::DeviceTable)
        return AnswerKind::Refused;
    return AnswerKind::Taken;
}

std::vector<FieldDifference> CompareGroups(const SettingsGroup& first, const SettingsGroup& second)
{
    std::vector<FieldDifference> out;
    // Counts the fields up to and including `index` that share its name, so in fields [a, b, a]
    // index 2 gets occurrence 2 and is matched with the second "a" of the other group.
    const auto occurrence = [](const SettingsGroup& g, std::size_t index) {
        int n = 0;
        for (std::size_t i = 0; i <= index; ++i)
            n += g.fields[i].name == g.fields[index].name;
        return n;
    };
    for (std::size_t i = 0; i < first.fields.size(); ++i) {
        const auto& field = first.fields[i];
        const int k = occurrence(first, i);
        const std::string* other = second.Field(field.name, k);
        // Reports a value that differs, or one that only the first group has.
        if (!other || *other != field.value)
            out.push_back({field.name, k, field.value, other ? std::optional<std::string>(*other) : std::nullopt});
    }
    for (std::size_t i = 0; i < second.fields.size(); ++i) {
        const auto& field = second.fields[i];
        const int k = occurrence(second, i);
        // Fields present in both groups were handled by the first loop, so only those missing from
        // first are added here and none is listed twice.
        if (!first.Field(field.name, k))
            out.push_back({field.name, k, std::nullopt, field.value});
    }
    return out;
}

std::optional<std::string> VersionFromAnswer(const std::string& frame)
{
    // A version answer must be a main-unit frame with "V" at body position 5.
    if (IsSensorFrame(frame) || CharAt(Body(frame), 5) != 'V')
        return std::nullopt;
    return VersionText(frame);
}

}  // namespace rzk
