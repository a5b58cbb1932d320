#pragma once
// The five dispatcher telephone numbers: the "f" reply, the rights of numbers
// 1 and 2, and the "!RZSF" write commands. Windows-1251 byte strings; the
// numbers themselves are ASCII digits.
//
// A number line on the wire: position 1 "8" (set) or "0" (empty slot),
// positions 2-11 the ten digits, then for numbers 1 and 2 only position 12 the
// voice right and 13 the alarm right ("1" allowed).
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rzk {

inline constexpr int kPhoneCount = 5;
inline constexpr std::size_t kPhoneDigits = 10;

// The lines of an "f" reply for the main window: the text after the first
// five characters, split at CR; the text after the last CR (the checksum) is
// not a line. Lines that do not arrive are absent, so the caller keeps what it
// held; lines after the fifth are ignored.
using PhoneLines = std::array<std::optional<std::string>, kPhoneCount>;
PhoneLines SplitPhoneReply(std::string_view frame);

// Characters 2-11 of a line (shorter when the line is).
std::string PhoneDigits(std::string_view line);
// Character 12 / 13 of a line is "1"; a missing character is not.
bool PhoneVoiceRight(std::string_view line);
bool PhoneAlarmRight(std::string_view line);

// Not empty and every character a decimal digit.
bool IsDigits(std::string_view text);

// A number edit holds either nothing (the empty slot) or exactly ten digits.
// A partly typed number is neither: written short it would shift the rights
// into the number, written as an empty slot it would erase it.
bool IsValidPhoneNumber(std::string_view digits);

// The first slot (1-5) whose edit text is not a valid number, 0 when all are.
int FirstInvalidPhone(const std::array<std::string, kPhoneCount>& numbers);

struct PhoneEntry {
    std::string digits;  // empty or ten digits
    bool voice = false;  // numbers 1 and 2 only
    bool alarm = false;
};

// "!RZSF" + slot + the number's wire line: "8" + digits (+ rights for slots 1
// and 2), or the all-zero empty slot when digits is empty ("!RZSF10000000000000",
// "!RZSF300000000000"); the rights of an empty slot are written as "0".
// Raises std::invalid_argument for a slot outside 1-5 or an invalid number
// (check with FirstInvalidPhone first).
std::string PhoneWriteCommand(int slot, const PhoneEntry& entry);

// The five write commands in slot order.
std::array<std::string, kPhoneCount> PhoneWriteCommands(const std::array<PhoneEntry, kPhoneCount>& entries);

}  // namespace rzk
