/*
 * Handles the five telephone slots in both directions. The "f" reply is split at CR into up to
 * five lines, which are then read by fixed position. Each edited entry is validated and turned
 * into one "!RZSF" command. Slots 1 and 2 carry two right digits after the number and slots 3 to 5
 * do not, so the write commands differ in length.
 */
#include "protocol/phones.h"

#include <stdexcept>

#include "protocol/bytes.h"

namespace rzk {

PhoneLines SplitPhoneReply(std::string_view frame)
{
    PhoneLines lines;
    // Skips the frame's first five characters, so each line begins at its slot's "8"/"0" marker.
    const std::string rest = Tail(frame, 6);
    std::size_t start = 0;
    for (auto& line : lines) {
        const auto cr = rest.find('\r', start);
        // A line needs its closing CR. The text after the last CR is never taken, and once a CR is
        // missing the remaining lines stay nothing.
        if (cr == std::string::npos)
            break;
        line = rest.substr(start, cr - start);
        start = cr + 1;
    }
    return lines;
}

std::string PhoneDigits(std::string_view line)
{
    return SubStr(line, 2, static_cast<long long>(kPhoneDigits));
}

bool PhoneVoiceRight(std::string_view line)
{
    return CharAt(line, 12) == '1';
}

bool PhoneAlarmRight(std::string_view line)
{
    return CharAt(line, 13) == '1';
}

bool IsDigits(std::string_view text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool IsValidPhoneNumber(std::string_view digits)
{
    return digits.empty() || (digits.size() == kPhoneDigits && IsDigits(digits));
}

int FirstInvalidPhone(const std::array<std::string, kPhoneCount>& numbers)
{
    for (int i = 0; i < kPhoneCount; ++i)
        if (!IsValidPhoneNumber(numbers[static_cast<std::size_t>(i)]))
            return i + 1;
    return 0;
}

std::string PhoneWriteCommand(int slot, const PhoneEntry& entry)
{
    if (slot < 1 || slot > kPhoneCount)
        throw std::invalid_argument("telephone slot " + std::to_string(slot) + " outside 1-5");
    if (!IsValidPhoneNumber(entry.digits))
        throw std::invalid_argument("telephone number of slot " + std::to_string(slot) + " is not ten digits");
    const bool withRights = slot <= 2;
    std::string command = "!RZSF" + std::to_string(slot);
    if (entry.digits.empty()) {
        // Slot 1 with an empty number gives "!RZSF1" plus thirteen zeros: one marker, ten digits
        // and two rights. Slot 3 gives eleven zeros.
        command += std::string(1 + kPhoneDigits + (withRights ? 2 : 0), '0');
        return command;
    }
    command += '8';
    command += entry.digits;
    if (withRights) {
        command += entry.voice ? '1' : '0';
        command += entry.alarm ? '1' : '0';
    }
    return command;
}

std::array<std::string, kPhoneCount> PhoneWriteCommands(const std::array<PhoneEntry, kPhoneCount>& entries)
{
    std::array<std::string, kPhoneCount> commands;
    for (int i = 0; i < kPhoneCount; ++i)
        commands[static_cast<std::size_t>(i)] = PhoneWriteCommand(i + 1, entries[static_cast<std::size_t>(i)]);
    return commands;
}

}  // namespace rzk
