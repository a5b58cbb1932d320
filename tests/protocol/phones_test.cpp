/*
 * Tests the phone-slot protocol. A "$RZSf" reply is split into five optional lines, and each line
 * yields its number digits and its voice and alarm rights. Further tests check the digit and
 * validity rules used before writing, and the "!RZSF" write command for each slot. The last test
 * feeds a write command's line back through the reading functions to show that both directions
 * share one line layout.
 */
#include "protocol/phones.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace rzk {
namespace {

// Each line ends in CR, and only the first five are kept. The text after the last CR, "5A" here,
// is never taken as a line.
TEST(SplitPhoneReply, FiveLinesBeforeTheChecksum)
{
    const std::string frame = "$RZSf"
                              "8912345678910\r"
                              "8900000000101\r"
                              "89111111111\r"
                              "00000000000\r"
                              "89222222222\r"
                              "89333333333\r"
                              "5A";
    const PhoneLines lines = SplitPhoneReply(frame);
    EXPECT_EQ(lines[0], "8912345678910");
    EXPECT_EQ(lines[1], "8900000000101");
    EXPECT_EQ(lines[2], "89111111111");
    EXPECT_EQ(lines[3], "00000000000");
    EXPECT_EQ(lines[4], "89222222222");  // the sixth line is ignored
}

TEST(SplitPhoneReply, LinesThatDoNotArriveAreAbsent)
{
    // "\r\r" yields the first line plus an empty second line. Slots after the last CR hold
    // nullopt, which is kept apart from an empty string.
    const PhoneLines two = SplitPhoneReply("$RZSf8912345678911\r\r7C");
    EXPECT_EQ(two[0], "8912345678911");
    EXPECT_EQ(two[1], "");  // an empty line arrived
    EXPECT_FALSE(two[2].has_value());
    EXPECT_FALSE(two[4].has_value());
    // No CR at all: the text is only a checksum, no line arrived.
    for (const char* frame : {"$RZSf891234567891A", "$RZSf", "$RZ", ""}) {
        const PhoneLines none = SplitPhoneReply(frame);
        for (const auto& line : none)
            EXPECT_FALSE(line.has_value()) << frame;
    }
}

// The cases fit this line layout: a leading "8" that is dropped, the digits up to ten characters,
// then a voice character and an alarm character. Only "1" grants a right, and a missing character
// grants none.
TEST(PhoneLine, DigitsAndRights)
{
    struct Case {
        const char* line;
        const char* digits;
        bool voice;
        bool alarm;
    };
    const Case cases[] = {
        {"8912345678911", "9123456789", true, true},
        {"8912345678910", "9123456789", true, false},
        {"8912345678901", "9123456789", false, true},
        {"89111111111", "9111111111", false, false},  // numbers 3-5 carry no rights
        {"891234567891", "9123456789", true, false},  // alarm character missing
        {"8912", "912", false, false},
        {"", "", false, false},
        {"8912345678922", "9123456789", false, false},  // only "1" allows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhoneDigits(c.line), c.digits) << c.line;
        EXPECT_EQ(PhoneVoiceRight(c.line), c.voice) << c.line;
        EXPECT_EQ(PhoneAlarmRight(c.line), c.alarm) << c.line;
    }
}

TEST(PhoneNumbers, DigitsAndValidity)
{
    EXPECT_TRUE(IsDigits("0123456789"));
    EXPECT_TRUE(IsDigits("7"));
    EXPECT_FALSE(IsDigits(""));
    EXPECT_FALSE(IsDigits("912 456789"));
    EXPECT_FALSE(IsDigits("+7"));

    // A number is valid only when it is empty or exactly ten digits, so nine or eleven digits,
    // blanks and letters all fail.
    const std::pair<const char*, bool> cases[] = {
        {"", true},        {"9123456789", true}, {"912345678", false},  {"91234567890", false}, {"912 456789", false},
        {"91234 ", false}, {" ", false},         {"912345678x", false},
    };
    for (const auto& [digits, valid] : cases)
        EXPECT_EQ(IsValidPhoneNumber(digits), valid) << '"' << digits << '"';

    // FirstInvalidPhone returns the 1-based slot of the first invalid number, or 0 when all five
    // pass. In {"", "", "912", "", "91"}, slot 3 is reported even though slot 5 also fails.
    EXPECT_EQ(FirstInvalidPhone({"9123456789", "", "", "", ""}), 0);
    EXPECT_EQ(FirstInvalidPhone({"", "", "912", "", "91"}), 3);
    EXPECT_EQ(FirstInvalidPhone({"", "", "", "", "91234 6789"}), 5);
}

TEST(PhoneWriteCommand, NumbersAndEmptySlots)
{
    const PhoneEntry one{"9123456789", true, false};
    // The command is "!RZSF", the slot, "8", the ten digits, the voice character and the alarm
    // character, which makes 19 characters. Slots 3 to 5 carry no rights characters and come to
    // 17.
    EXPECT_EQ(PhoneWriteCommand(1, one), "!RZSF18912345678910");
    EXPECT_EQ(PhoneWriteCommand(1, one).size(), 19u);
    EXPECT_EQ(PhoneWriteCommand(2, {"9000000000", false, true}), "!RZSF28900000000001");
    EXPECT_EQ(PhoneWriteCommand(4, {"9111111111", true, true}), "!RZSF489111111111");  // no rights for 3-5

    // All edits empty: the five empty slots; ticked boxes do not leak into them.
    const auto empty = PhoneWriteCommands({PhoneEntry{"", true, true}, {}, {}, {}, {}});
    const std::array<std::string, 5> expected{"!RZSF10000000000000", "!RZSF20000000000000", "!RZSF300000000000",
                                              "!RZSF400000000000", "!RZSF500000000000"};
    EXPECT_EQ(empty, expected);
}

TEST(PhoneWriteCommand, RefusesWhatCannotBeWritten)
{
    // A partly typed number and slot numbers outside 1 to 5 throw std::invalid_argument instead of
    // building a command.
    EXPECT_THROW(PhoneWriteCommand(1, {"912345", false, false}), std::invalid_argument);
    EXPECT_THROW(PhoneWriteCommand(0, {}), std::invalid_argument);
    EXPECT_THROW(PhoneWriteCommand(6, {}), std::invalid_argument);
}

TEST(PhoneWriteCommand, ReadBackGivesTheSameNumberAndRights)
{
    const PhoneEntry entry{"9876543210", false, true};
    const std::string command = PhoneWriteCommand(2, entry);
    // substr(6) is valid only while the slot is a single digit, which the 1-to-5 range ensures.
    const std::string line = command.substr(6);  // the wire line after "!RZSF" + slot
    EXPECT_EQ(PhoneDigits(line), entry.digits);
    EXPECT_EQ(PhoneVoiceRight(line), entry.voice);
    EXPECT_EQ(PhoneAlarmRight(line), entry.alarm);
}

}  // namespace
}  // namespace rzk
