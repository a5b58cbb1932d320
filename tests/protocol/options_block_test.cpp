/*
 * Tests turning option texts into the device's write command and reading them back from reply
 * frames. The Answer helper turns a built command into the frame the device would send back, so
 * the round-trip tests can chain OptionsWriteCommand, Answer and ParseOptionsReply. Towers
 * supplies a fully filled set of texts that the other tests copy and then change. Further tests
 * check level lists, repeated or missing tags, replies cut short, random garbage, the minimum
 * lengths of the flag texts and the wire form of phone numbers.
 */
#include "protocol/options_block.h"

#include <gtest/gtest.h>

#include <random>

#include "protocol/frame.h"

namespace rzk {
namespace {

using Levels = std::array<std::string, 6>;

// The device's answer to a stored write: the same fields behind "$RZCf",
// with the checksum.
std::string Answer(const std::string& command)
{
    // substr(5) drops the five-character "!RZCF" head of the command; the checksum is then taken
    // over the new "$RZCf" text and appended as two hex digits.
    const std::string text = "$RZCf" + command.substr(5);
    return text + HexByte(Checksum(text));
}

}  // namespace

// This sits in rzk, outside the anonymous namespace, so gtest's argument-dependent lookup finds it
// and prints readable texts when an EXPECT_EQ on OptionsTexts fails. Fields are separated by "|",
// and level elements end in ";".
void PrintTo(const OptionsTexts& t, std::ostream* os)
{
    *os << "{" << t.mode << "|" << t.autoWells << "|" << t.rzkNumber1 << "|" << t.rzkNumber2 << "|" << t.towerNumber
        << "|" << t.smsNumber << "|" << t.csdNumber << "|" << t.pressureType1 << "|" << t.pressureType2 << "|"
        << t.analogChannel << "|";
    // Pointers let one loop print both six-element level arrays, each followed by a closing "|".
    for (const auto* levels : {&t.lowLevels, &t.hiLevels}) {
        for (const auto& level : *levels)
            *os << level << ";";
        *os << "|";
    }
    *os << t.lowEmerg << "|" << t.hiEmerg << "|" << t.rotationEnable << "|" << t.discreteActive << "|" << t.smsEnable
        << "}";
}

namespace {

// Every field is non-empty. autoWells has six characters and discreteActive has seven, which are
// the shortest lengths that UnusableField accepts.
OptionsTexts Towers()
{
    OptionsTexts t;
    t.mode = "0";
    t.autoWells = "111000";
    t.rzkNumber1 = "9161112233";
    t.rzkNumber2 = "9162223344";
    t.towerNumber = "9163334455";
    t.smsNumber = "0";
    t.csdNumber = "9031234567";
    t.pressureType1 = "025";
    t.pressureType2 = "040";
    t.analogChannel = "1";
    t.lowLevels = {"50", "50", "50", "0", "0", "0"};
    t.hiLevels = {"300", "300", "300", "0", "0", "0"};
    t.lowEmerg = "20";
    t.hiEmerg = "350";
    t.rotationEnable = "1";
    t.discreteActive = "1100011";
    t.smsEnable = "1";
    return t;
}

// The tag names on the wire are not always the member names: autoWells goes out as "<auto>", and
// the two numbers as "<SmsNumber>" and "<CsdNumber>". Each value ends in CR, and the level arrays
// are joined with ";".
TEST(OptionsWriteCommand, SeventeenFieldsInOrder)
{
    EXPECT_EQ(OptionsWriteCommand(Towers()),
              "!RZCF<options><mode>0\r<auto>111000\r<rzkNumber1>9161112233\r<rzkNumber2>9162223344\r"
              "<towerNumber>9163334455\r<SmsNumber>0\r<CsdNumber>9031234567\r<pressureType1>025\r"
              "<pressureType2>040\r<analogChannel>1\r<lowLevels>50;50;50;0;0;0\r<hiLevels>300;300;300;0;0;0\r"
              "<lowEmerg>20\r<hiEmerg>350\r<rotationEnable>1\r<discreteActive>1100011\r<smsEnable>1\r"
              "</options>");
}

// The parser has to return texts exactly as they were written, with no trimming, padding or
// reformatting. For example, "050" keeps its leading zero and "-1" stays as "-1".
TEST(OptionsBlock, WrittenBlockReadBackGivesTheSameTexts)
{
    OptionsTexts noMode = Towers();
    noMode.mode = "-1";  // nothing selected in "Режим"
    OptionsTexts typed = Towers();
    typed.lowLevels = {"050", "7", "0", "0", "0", "12"};  // as typed, leading zeros included
    typed.rzkNumber1 = typed.rzkNumber2 = typed.towerNumber = "0";
    typed.pressureType1 = "000";
    typed.analogChannel = "0";
    typed.autoWells = "000000";
    for (const OptionsTexts& t : {Towers(), noMode, typed}) {
        const auto reply = ParseOptionsReply(Answer(OptionsWriteCommand(t)));
        EXPECT_TRUE(reply.anyField);
        EXPECT_EQ(reply.texts, t) << OptionsWriteCommand(t);
    }
}

// The cases pin down how a level value is spread over six slots. A value with no ";" (even "150")
// or an empty value gives six "0". A short list repeats its last element, so "5;6" gives
// 5,6,6,6,6,6 and "5;" repeats the empty element. Elements after the sixth are dropped.
TEST(ParseOptionsReply, LevelListsTakeTheirSixElements)
{
    const std::pair<const char*, Levels> cases[] = {
        {"10;20;30;40;50;60", {"10", "20", "30", "40", "50", "60"}},
        {"150", {"0", "0", "0", "0", "0", "0"}},  // no ";": all "0"
        {"5;6", {"5", "6", "6", "6", "6", "6"}},  // short: the last repeats
        {"5;", {"5", "", "", "", "", ""}},
        {"1;2;3;4;5;6;7;8", {"1", "2", "3", "4", "5", "6"}},
        {"", {"0", "0", "0", "0", "0", "0"}},
    };
    for (const auto& [value, levels] : cases) {
        const auto t = ParseOptionsReply(std::string("$RZCf<options><hiLevels>") + value + "\r</options>00").texts;
        EXPECT_EQ(t.hiLevels, levels) << value;
        // A tag that never arrived leaves its array at default, which is six empty strings and not
        // "0".
        EXPECT_EQ(t.lowLevels, Levels{}) << "absent: nothing received";
    }
}

// Each tag is searched for in the whole frame on its own. The first occurrence wins, a value ends
// at the next CR, and a tag that is not found gives "".
TEST(ParseOptionsReply, EachTagOnItsOwnAnywhereInTheFrame)
{
    const auto t = ParseOptionsReply("$RZCf<options><smsEnable>0\r<mode>1\r<auto>1\r<mode>0\r"
                                     "<hiEmerg>5</options>7E")
                       .texts;
    EXPECT_EQ(t.smsEnable, "0");
    EXPECT_EQ(t.mode, "1");                 // the first occurrence
    EXPECT_EQ(t.autoWells, "1");            // short, kept as it came
    // With no CR after it, the value runs to the end of the frame and takes in the closing tag and
    // the checksum.
    EXPECT_EQ(t.hiEmerg, "5</options>7E");  // no CR: to the end of the frame
    EXPECT_EQ(t.lowEmerg, "");
    EXPECT_EQ(t.discreteActive, "");
}

// anyField becomes true as soon as a single known field tag is found, even outside "<options>". A
// bare "$RZCFY4E" or an empty options block gives false.
TEST(ParseOptionsReply, AnyFieldTellsABareConfirmationFromABlock)
{
    const std::pair<const char*, bool> cases[] = {
        {"$RZCFY4E", false},
        {"$RZCF</options>00", false},
        {"$RZCF<options></options>00", false},
        {"$RZCF<smsEnable>1\r</options>00", true},
        {"$RZCF<hiLevels>1;2\r</options>00", true},
        // "<mode>" counts wherever it stands, also in another block.
        {"$RZCf<water><mode>single\r</water>00", true},
    };
    for (const auto& [frame, any] : cases)
        EXPECT_EQ(ParseOptionsReply(frame).anyField, any) << frame;
}

// UnusableField returns the name of a flag field that is too short: "auto" for fewer than six
// characters and "discreteActive" for fewer than seven. It returns "" when both are long enough.
// In the {"", ""} case both fields are short and the result is "auto", so autoWells is checked
// first.
TEST(OptionsBlock, ShortFlagTextsAreUnusable)
{
    struct Case {
        const char* autoWells;
        const char* discreteActive;
        const char* unusable;
    };
    const Case cases[] = {
        {"111000", "1100011", ""},
        {"1110001", "11000110", ""},  // longer: the extra places are not used
        {"11100", "1100011", "auto"},
        {"", "", "auto"},  // an absent tag
        {"111000", "110001", "discreteActive"},
        {"111000", "", "discreteActive"},
    };
    for (const auto& c : cases) {
        OptionsTexts t = Towers();
        t.autoWells = c.autoWells;
        t.discreteActive = c.discreteActive;
        EXPECT_EQ(UnusableField(t), c.unusable) << c.autoWells << " " << c.discreteActive;
    }
}

// Only a ten-digit number starting with 9 passes unchanged. Empty and "0" both map to "0", and
// every other text gives nullopt.
TEST(OptionsPhoneToWire, NumbersBeginningWithNineOrZero)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"9123456789", "9123456789"},
        {"", "0"},
        {"0", "0"},
        {"4951234567", std::nullopt},  // would be dropped as "0"
        {"912345", std::nullopt},      // partly typed
        {"9 23456789", std::nullopt},
        {"91234567890", std::nullopt},
    };
    for (const auto& [digits, wire] : cases)
        EXPECT_EQ(OptionsPhoneToWire(digits), wire) << '"' << digits << '"';
}

TEST(ParseOptionsReply, CutShortRepliesFillWhatArrived)
{
    const std::string full = Answer(OptionsWriteCommand(Towers()));
    // The 6 is the length of "<mode>", so firstTagEnd is the first prefix length that contains the
    // whole first tag.
    const auto firstTagEnd = full.find("<mode>") + 6;
    // Every prefix of the full answer is parsed, from the empty string up to the whole frame.
    // anyField must switch to true exactly at firstTagEnd.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const auto reply = ParseOptionsReply(full.substr(0, n));
        EXPECT_EQ(reply.anyField, n >= firstTagEnd) << n;
        // A text that arrived is the start of what was sent.
        EXPECT_EQ(Towers().discreteActive.rfind(reply.texts.discreteActive, 0), 0u) << n;
    }
    EXPECT_EQ(ParseOptionsReply(full).texts, Towers());
}

TEST(ParseOptionsReply, GarbledRepliesNeverReadOutsideTheFrame)
{
    const std::string pieces[] = {"<lowLevels>", "<auto>", "<mode>", "<discreteActive>",   ";", ";", ";",        "\r",
                                  "0",           "9",      "\xFF",   std::string(1, '\0'), "<", ">", "<hiLevels"};
    // The fixed seed makes the 3000 random frames the same on every run. Each frame is "$RZCf"
    // followed by 0 to 39 pieces drawn from tags, separators, digits, 0xFF, NUL and unclosed
    // brackets.
    std::mt19937 random(4);
    for (int round = 0; round < 3000; ++round) {
        std::string frame = "$RZCf";
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            frame += pieces[random() % std::size(pieces)];
        const auto t = ParseOptionsReply(frame).texts;
        for (const std::string* text : {&t.mode, &t.autoWells, &t.discreteActive})
            EXPECT_LE(text->size(), frame.size());
        for (const auto& level : t.lowLevels)
            EXPECT_LE(level.size(), frame.size());
    }
}

}  // namespace
}  // namespace rzk
