// The main window's replies and writes: the telephone numbers (phones.h),
// the table of attached units (device_table.h) and the allowed-commands
// lines (allowed_commands.h). Each parser against a reference of its header,
// and each write read back by its parser (parse(build(x)) == x).
//
// Input: byte 0 picks the parser, the rest are its frame and arguments.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "protocol/allowed_commands.h"
#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/device_table.h"
#include "protocol/phones.h"

namespace {

using namespace rzk;
using fuzz::Reader;
using fuzz::Show;

// Builds count characters, each '0' plus the next input byte mod 10 (byte 23 gives '3'). Once the
// input runs out, every byte reads as zero, so the tail is all '0'.
std::string Digits(Reader& in, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += static_cast<char>('0' + in.Byte() % 10);
    return out;
}

void CheckPhoneReply(Reader& in)
{
    // Max is 120, so the length is one byte taken mod 121. A byte of 200 asks for 79 bytes, and
    // fewer are returned if less input is left.
    const std::string frame = in.Text(120);
    const PhoneLines lines = SplitPhoneReply(frame);
    // Reference: the text after five characters, cut at CR; the rest after
    // the last CR is no line; at most five lines.
    const std::string rest = frame.size() > 5 ? frame.substr(5) : std::string();
    // Start walks through rest one line at a time. Once no CR is found, it is set past the end, so
    // the guard on the next line gives npos and every later line must be empty too.
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t cr = start <= rest.size() ? rest.find('\r', start) : std::string::npos;
        if (cr == std::string::npos) {
            FUZZ_CHECK_MSG(!lines[i], Show(frame));
            start = rest.size() + 1;
            continue;
        }
        FUZZ_CHECK_MSG(lines[i] && *lines[i] == rest.substr(start, cr - start), Show(frame));
        const std::string& line = *lines[i];
        // The digits are the ten characters after the first one. A line of zero or one character
        // gives empty digits because substr starts at its own end.
        FUZZ_CHECK(PhoneDigits(line) == line.substr(line.size() > 1 ? 1 : line.size(), 10));
        FUZZ_CHECK(PhoneVoiceRight(line) == (line.size() >= 12 && line[11] == '1'));
        FUZZ_CHECK(PhoneAlarmRight(line) == (line.size() >= 13 && line[12] == '1'));
        start = cr + 1;
    }

    // Validity of what the edits hold.
    std::array<std::string, kPhoneCount> numbers;
    // A 1-based slot number, where 0 means every edit holds a valid number.
    int firstInvalid = 0;
    for (int i = 0; i < kPhoneCount; ++i) {
        std::string& number = numbers[static_cast<std::size_t>(i)];
        // Mixes three sources so both valid and near-miss values come up: exactly ten digits, 0 to
        // 11 digits (byte mod 12), or any text up to 11 bytes.
        number = in.Bool() ? Digits(in, in.Bool() ? 10 : in.Byte() % 12) : in.Text(11);
        bool valid = number.empty() || (number.size() == 10 && IsDigits(number));
        FUZZ_CHECK(IsValidPhoneNumber(number) == valid);
        if (!valid && firstInvalid == 0)
            firstInvalid = i + 1;
        // An invalid number has no write command.
        if (!valid) {
            bool raised = false;
            try {
                // Must raise invalid_argument. Any other exception leaves the handler and ends the
                // run as a crash.
                PhoneWriteCommand(i + 1, PhoneEntry{number, false, false});
            } catch (const std::invalid_argument&) {
                raised = true;
            }
            FUZZ_CHECK(raised);
        }
    }
    FUZZ_CHECK(FirstInvalidPhone(numbers) == firstInvalid);
}

void CheckPhoneRoundTrip(Reader& in)
{
    std::array<PhoneEntry, kPhoneCount> entries;
    for (PhoneEntry& entry : entries) {
        entry.digits = in.Bool() ? Digits(in, 10) : std::string();
        entry.voice = in.Bool();
        entry.alarm = in.Bool();
    }
    const std::array<std::string, kPhoneCount> commands = PhoneWriteCommands(entries);
    // The device keeps each line as written and lists them in its "f" reply.
    std::string reply = "$RZSf";
    for (int slot = 1; slot <= kPhoneCount; ++slot) {
        const std::string& command = commands[static_cast<std::size_t>(slot - 1)];
        FUZZ_CHECK(command.starts_with("!RZSF" + std::to_string(slot)));
        // This is 6 prefix characters plus the line. In slots 1 and 2 the line has 13 characters
        // (flag, ten digits, voice, alarm). In slots 3 to 5 it has 11 characters, with no rights.
        FUZZ_CHECK(command.size() == (slot <= 2 ? 19u : 17u));
        reply += command.substr(6) + "\r";
    }
    // These two bytes fill the checksum place. Fixed pads them with '0' so the last CR is never
    // the reply's end.
    reply += in.Fixed(2);
    const PhoneLines lines = SplitPhoneReply(reply);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(lines[i].has_value());
        const std::string& line = *lines[i];
        const PhoneEntry& entry = entries[i];
        // A line starting with '0' marks an empty slot, whose digits then read as ten zeros.
        FUZZ_CHECK(line.starts_with('0') == entry.digits.empty());
        FUZZ_CHECK(PhoneDigits(line) == (entry.digits.empty() ? std::string(10, '0') : entry.digits));
        // Only slots 1 and 2 carry the rights characters at 11 and 12. An empty slot must report
        // neither right, even if it was asked for.
        if (i < 2) {
            FUZZ_CHECK(PhoneVoiceRight(line) == (entry.voice && !entry.digits.empty()));
            FUZZ_CHECK(PhoneAlarmRight(line) == (entry.alarm && !entry.digits.empty()));
        }
    }
    // A slot outside 1-5 has no command.
    const int slot = static_cast<signed char>(in.Byte());
    bool raised = false;
    try {
        PhoneWriteCommand(slot, entries[0]);
    } catch (const std::invalid_argument&) {
        raised = true;
    }
    FUZZ_CHECK(raised == (slot < 1 || slot > kPhoneCount));
}

void CheckDeviceTable(Reader& in)
{
    const std::string frame = in.Text(200);
    // Body is the frame without its last two characters, the checksum place.
    const std::string body = frame.substr(0, frame.size() >= 2 ? frame.size() - 2 : 0);
    int count = 0;
    // The parse must succeed exactly when the count field converts to an int.
    const bool counted = TryStrToInt(SubStr(body, 6, 2), count);
    std::vector<DeviceRecord> records;
    try {
        records = ParseDeviceTableReply(frame);
        FUZZ_CHECK(counted);
    } catch (const EConvertError&) {
        FUZZ_CHECK(!counted);
        return;
    }
    // Whole records before the checksum, at most the count and 32.
    const long long present = body.size() >= 7 ? static_cast<long long>((body.size() - 7) / 5) : 0;
    const long long taken = std::max(0LL, std::min({static_cast<long long>(count), present, 32LL}));
    FUZZ_CHECK_MSG(static_cast<long long>(records.size()) == taken, Show(frame));
    for (std::size_t r = 0; r < records.size(); ++r) {
        const std::string record = body.substr(7 + 5 * r, 5);
        // Record layout: a type character, a three-character number, then a speed character.
        FUZZ_CHECK(records[r] == (DeviceRecord{record[0], record.substr(1, 3), record[4]}));
    }
    // What is read is written back as it came.
    FUZZ_CHECK(ParseDeviceTableReply(DeviceTableWriteCommand(records) + in.Fixed(2)) == records);
}

void CheckDeviceTableWrite(Reader& in)
{
    // Up to 39 records. The command writes at most kMaxDevices of them.
    std::vector<DeviceRecord> records(in.Byte() % 40);
    for (DeviceRecord& record : records) {
        record.type = static_cast<char>(in.Byte());
        record.number = in.Bytes(3);
        while (record.number.size() < 3)
            record.number += '0';
        record.speed = static_cast<char>(in.Byte());
    }
    const std::string command = DeviceTableWriteCommand(records);
    const std::size_t written = std::min<std::size_t>(records.size(), kMaxDevices);
    FUZZ_CHECK(command.size() == 7 + 5 * written);
    // The header is "!RZSC" and a two-digit count, so 3 records give "!RZSC03".
    FUZZ_CHECK(command.substr(0, 7) == "!RZSC" + std::string(written < 10 ? "0" : "") + std::to_string(written));
    records.resize(written);
    // "00" stands in the checksum place. Records past the cap must be gone from what is read back.
    FUZZ_CHECK(ParseDeviceTableReply(command + "00") == records);

    // Index characters and the grid's cells.
    const char c = static_cast<char>(in.Byte());
    const int type = DeviceTypeIndex(c);
    // Type characters '0' to '5' and speed characters '0' to '3' map to their numbers. Every other
    // character gives -1.
    FUZZ_CHECK(type == (c >= '0' && c <= '5' ? c - '0' : -1));
    const int speed = BusSpeedIndex(c);
    FUZZ_CHECK(speed == (c >= '0' && c <= '3' ? c - '0' : -1));
    const std::vector<std::string_view> types(kDeviceTypeNames.begin(), kDeviceTypeNames.end());
    const std::vector<std::string_view> speeds(kBusSpeeds.begin(), kBusSpeeds.end());
    for (std::size_t i = 0; i < types.size(); ++i)
        FUZZ_CHECK(CellIndex(types[i], types) == static_cast<char>('0' + i));
    for (std::size_t i = 0; i < speeds.size(); ++i)
        FUZZ_CHECK(CellIndex(speeds[i], speeds) == static_cast<char>('0' + i));
    const std::string cell = in.Text(24);
    // The reference for both lists is the first entry, in list order, found anywhere in the cell.
    // CellIndex gives that index as a digit. With no match, a one-character cell is its own index
    // (cell "x" gives 'x'), and anything else gives nothing.
    for (const auto* entries : {&types, &speeds}) {
        int first = -1;
        for (std::size_t i = 0; i < entries->size() && first < 0; ++i)
            if (cell.find((*entries)[i]) != std::string::npos)
                first = static_cast<int>(i);
        FUZZ_CHECK(FirstEntryIn(cell, *entries) == first);
        const std::optional<char> index = CellIndex(cell, *entries);
        if (first >= 0)
            FUZZ_CHECK(index == static_cast<char>('0' + first));
        else if (cell.size() == 1)
            FUZZ_CHECK(index == cell[0]);
        else
            FUZZ_CHECK(!index);
    }
}

void CheckAllowedCommands(Reader& in)
{
    // The int comes from four bytes, high first. Negative numbers are written with their minus
    // sign.
    const int number = in.Int<int>();
    FUZZ_CHECK(AllowedCommandsRequest(number) == "!RZCu" + std::to_string(number));
    const std::string frame = in.Text(80);
    const std::optional<std::string> line = AllowedCommandsLine(frame);
    // A frame shorter than 5 characters gives no line. Otherwise the line is the frame minus its
    // two checksum characters.
    if (frame.size() < 5) {
        FUZZ_CHECK(!line);
    } else {
        FUZZ_CHECK(line && *line == frame.substr(0, frame.size() - 2));
    }
    const std::string any = in.Text(40);
    const std::string write = AllowedCommandsWrite(any);
    FUZZ_CHECK(write.size() == any.size());
    // The write copies the text, except that '$' at position 0 becomes '!' and 'u' at position 4
    // becomes 'U'. So "$RZCu1START" becomes "!RZCU1START".
    for (std::size_t i = 0; i < any.size(); ++i) {
        char expected = any[i];
        if (i == 0 && expected == '$')
            expected = '!';
        if (i == 4 && expected == 'u')
            expected = 'U';
        FUZZ_CHECK(write[i] == expected);
    }
    // A listed "u" line becomes the write of the same list.
    if (line && line->starts_with("$RZCu"))
        FUZZ_CHECK(AllowedCommandsWrite(*line) == "!RZCU" + line->substr(5));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    // Empty input reads byte 0 as zero and so runs the phone reply check.
    switch (in.Byte() % 5) {
    case 0:
        CheckPhoneReply(in);
        break;
    case 1:
        CheckPhoneRoundTrip(in);
        break;
    case 2:
        CheckDeviceTable(in);
        break;
    case 3:
        CheckDeviceTableWrite(in);
        break;
    default:
        CheckAllowedCommands(in);
        break;
    }
    // Always returns 0. Failures end the run through FUZZ_CHECK's trap, not through this value.
    return 0;
}
