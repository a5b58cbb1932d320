// The settings backup's file and the answers it is filled from: a file the
// program opens saves back to the same snapshot, and a snapshot the program
// fills from the device's answers, whatever they hold, saves to a file that
// opens again to the same snapshot. The write commands built from either are
// one line each and are never built from a group that cannot be written; a
// group they are built from, written to the simulated device and read back
// through the program's own receive path and answer parsers, holds every
// value as the file gave it: no value is read by the device as a tag, an end
// tag, another command or the handshake.
//
// Input: byte 0 picks the part, the rest are its arguments:
//   0  a file: the rest is the file's bytes;
//   1  a backup read: byte 1 picks the group, then one answer (a text with a
//      two-byte length) per read request of the group, each given its
//      checksum when the text's first byte is odd (the byte is dropped), and
//      byte by byte as it came otherwise; the group ends as the backup
//      session ends it;
//   2  a value: the rest as wire bytes, then as file text;
//   3  a write answer: byte 1 picks the group, byte 2 the command, the rest
//      is the answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "protocol/frame.h"
#include "protocol/receive.h"
#include "protocol/settings_backup.h"
#include "protocol/settings_file.h"
#include "rzk-sim/device.h"
#include "wire_charset.h"

namespace {

using namespace rzk;
using fuzz::Reader;
using fuzz::Show;
using test::Charset;

SettingsGroupId GroupOf(std::uint8_t byte)
{
    return AllSettingsGroups()[byte % kSettingsGroupCount];
}

// One exchange with the simulated device: the command framed as SendCommand
// frames it, the reply taken as the program's receive path takes it (a frame,
// not the handshake; collected and verified), "$" to the checksum.
std::string Exchange(sim::Device& device, const std::string& command)
{
    std::string line = AddChecksum(command);
    line.pop_back();  // the LF
    bool handshake = false;
    const auto reply = device.HandleLine(line, {}, handshake);
    FUZZ_CHECK_MSG(reply && !handshake, Show(command));
    const std::string received = reply->text + HexByte(Checksum(reply->text)) + "\n";
    FUZZ_CHECK_MSG(ClassifyBuffer(received) == BufferKind::Frame, Show(received));
    const auto frame = VerifiedFrame(received);
    FUZZ_CHECK_MSG(frame && *frame + "\n" == received, Show(received));
    return *frame;
}

// The group written to a device and read back: the device took every
// command and now holds every value of the group, and (for the blocks and the
// device table, which a write replaces whole) nothing else.
void CheckWrittenAsRead(const SettingsGroup& group, const std::vector<std::string>& commands)
{
    sim::Device device;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const std::string answer = Exchange(device, commands[i]);
        FUZZ_CHECK_MSG(CheckWriteAnswer(group.id, i, answer) == AnswerKind::Taken,
                       Show(commands[i]) + " answered " + Show(answer));
    }
    SettingsGroup back;
    back.id = group.id;
    const auto requests = GroupReadCommands(group.id);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const std::string answer = Exchange(device, requests[i]);
        FUZZ_CHECK_MSG(TakeReadAnswer(back, i, answer) == AnswerKind::Taken, Show(answer));
    }
    std::string written;
    for (const auto& c : commands)
        written += Show(c) + " ";
    for (std::size_t i = 0; i < group.fields.size(); ++i) {
        const auto& field = group.fields[i];
        int k = 0;
        for (std::size_t j = 0; j <= i; ++j)
            k += group.fields[j].name == field.name;
        const std::string* value = back.Field(field.name, k);
        FUZZ_CHECK_MSG(value && *value == field.value, field.name + "=" + Show(field.value) + " read back as " +
                                                           (value ? Show(*value) : "nothing") + " after " + written);
    }
    switch (group.id) {
    case SettingsGroupId::DeviceTable:
    case SettingsGroupId::Ftp:
    case SettingsGroupId::Water:
    case SettingsGroupId::Drainage:
    case SettingsGroupId::Options:
        FUZZ_CHECK_MSG(back.fields.size() == group.fields.size(), "more fields read back after " + written);
        break;
    default:
        break;
    }
}

// The promises every write has: nothing built where a problem is named, one
// line per command (the link ends it with LF), a request form, and what it
// writes is what the device then holds.
void CheckWriteCommands(const SettingsGroup& group)
{
    std::string problem;
    const auto commands = GroupWriteCommands(group, &problem);
    FUZZ_CHECK_MSG(problem.empty() || commands.empty(), problem);
    FUZZ_CHECK(group.state == GroupState::Read || commands.empty());
    FUZZ_CHECK(!commands.empty() || !problem.empty());
    for (const auto& c : commands) {
        FUZZ_CHECK_MSG(c.size() > 5 && c[0] == '!', Show(c));
        FUZZ_CHECK_MSG(c.find('\n') == std::string::npos, Show(c));
    }
    if (!commands.empty())
        CheckWrittenAsRead(group, commands);
}

// Where two snapshots differ, for the message of a failed check.
std::string Difference(const SettingsSnapshot& a, const SettingsSnapshot& b)
{
    if (a.program != b.program || a.saved != b.saved || a.device != b.device)
        return "header: " + Show(a.program + "|" + a.saved + "|" + a.device) + " against " +
               Show(b.program + "|" + b.saved + "|" + b.device);
    for (std::size_t g = 0; g < kSettingsGroupCount; ++g) {
        const SettingsGroup& x = a.groups[g];
        const SettingsGroup& y = b.groups[g];
        if (x == y)
            continue;
        std::string out = std::string(SettingsGroupSection(x.id)) + ": " + std::string(GroupStateWord(x.state)) + " " +
                          Show(x.answer) + " against " + std::string(GroupStateWord(y.state)) + " " + Show(y.answer);
        for (const auto& f : x.fields)
            out += "\n  " + f.name + "=" + Show(f.value);
        out += "\nagainst";
        for (const auto& f : y.fields)
            out += "\n  " + f.name + "=" + Show(f.value);
        return out;
    }
    return "nothing";
}

// A snapshot saved, opened and saved again: the same snapshot, the same text.
void CheckSavesAndOpens(const SettingsSnapshot& snapshot)
{
    const std::string text = WriteSettingsFile(snapshot, Charset());
    const auto opened = ParseSettingsFile(text, Charset());
    FUZZ_CHECK_MSG(opened.snapshot.has_value(), opened.error + " (line " + std::to_string(opened.line) + ")");
    FUZZ_CHECK_MSG(*opened.snapshot == snapshot, "the file opened differs: " + Difference(*opened.snapshot, snapshot));
    FUZZ_CHECK(WriteSettingsFile(*opened.snapshot, Charset()) == text);
}

void CheckFile(Reader& in)
{
    const std::string bytes = in.Rest();
    const auto result = ParseSettingsFile(bytes, Charset());
    if (!result.snapshot) {
        FUZZ_CHECK(!result.error.empty());
        FUZZ_CHECK(result.line >= 0);
        return;
    }
    FUZZ_CHECK(result.error.empty());
    const SettingsSnapshot& snapshot = *result.snapshot;
    CheckSavesAndOpens(snapshot);
    for (const auto& group : snapshot.groups) {
        CheckWriteCommands(group);
        if (group.state == GroupState::Read)
            FUZZ_CHECK(CompareGroups(group, group).empty());
    }
}

void CheckRead(Reader& in)
{
    SettingsSnapshot snapshot;
    SettingsGroup& group = snapshot.Group(GroupOf(in.Byte()));
    const auto requests = GroupReadCommands(group.id);
    FUZZ_CHECK(!requests.empty());
    AnswerKind last = AnswerKind::Taken;
    std::string lastFrame;
    for (std::size_t i = 0; i < requests.size() && last == AnswerKind::Taken; ++i) {
        std::string text = in.Text(600);
        const bool framed = !text.empty() && (static_cast<unsigned char>(text[0]) & 1) != 0;
        std::string frame = text;
        if (framed) {
            frame = AddChecksum(text.substr(1));
            frame.pop_back();  // the LF that ends the line is not part of the frame
        }
        last = TakeReadAnswer(group, i, frame);
        lastFrame = frame;
    }
    // The session's own ending: a group whose every answer was taken is
    // read; otherwise it keeps what the device said or that nothing came.
    if (last == AnswerKind::Taken) {
        group.state = GroupState::Read;
    } else {
        group.fields.clear();
        group.state = last == AnswerKind::Absent    ? GroupState::Absent
                      : last == AnswerKind::Refused ? GroupState::Refused
                                                    : GroupState::NoAnswer;
        if (group.state != GroupState::NoAnswer)
            group.answer = lastFrame.substr(0, lastFrame.size() >= 2 ? lastFrame.size() - 2 : 0);
    }
    snapshot.device = in.Text(80);
    CheckSavesAndOpens(snapshot);
    CheckWriteCommands(group);
}

void CheckValue(Reader& in)
{
    const std::string bytes = in.Rest();
    const std::string escaped = EscapeWireValue(bytes, Charset());
    FUZZ_CHECK_MSG(escaped.find('\n') == std::string::npos && escaped.find('\r') == std::string::npos, Show(escaped));
    const auto back = UnescapeWireValue(escaped, Charset());
    FUZZ_CHECK_MSG(back && *back == bytes, Show(bytes) + " -> " + Show(escaped));
    // The same bytes as file text: what reads back writes to the same bytes.
    if (const auto wire = UnescapeWireValue(bytes, Charset()))
        FUZZ_CHECK(UnescapeWireValue(EscapeWireValue(*wire, Charset()), Charset()) == wire);
}

void CheckWriteAnswer(Reader& in)
{
    const SettingsGroupId id = GroupOf(in.Byte());
    const std::size_t index = in.Byte();
    const AnswerKind kind = CheckWriteAnswer(id, index, in.Rest());
    FUZZ_CHECK(kind == AnswerKind::Taken || kind == AnswerKind::Refused || kind == AnswerKind::Absent ||
               kind == AnswerKind::Unexpected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    switch (in.Byte() % 4) {
    case 0:
        CheckFile(in);
        break;
    case 1:
        CheckRead(in);
        break;
    case 2:
        CheckValue(in);
        break;
    default:
        CheckWriteAnswer(in);
        break;
    }
    return 0;
}
