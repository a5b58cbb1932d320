/*
 * The water block is checked as a text record that goes to the device and comes back.
 * WaterWriteCommand orders the fields and turns the level texts into their wire form, and it
 * throws when a level is not a whole number. ParseWaterReply reads each tag's first occurrence
 * wherever it stands and reports through anyField whether any water tag was present. PumpCount
 * works only from the parsed levels. Answer fakes the device's reply to a write, so a written
 * record can be read back and compared field by field.
 */
#include "protocol/water_block.h"

#include <gtest/gtest.h>

#include <random>

#include "protocol/convert.h"
#include "protocol/frame.h"

namespace rzk {
namespace {

// The device's answer to a stored write: the same fields behind "$RZCf",
// with the checksum.
std::string Answer(const std::string& command)
{
    // The first five characters of the command are replaced by "$RZCf" and the checksum is
    // appended, as the device's answer carries it.
    const std::string text = "$RZCf" + command.substr(5);
    return text + HexByte(Checksum(text));
}

}  // namespace

// PrintTo sits in rzk, the namespace of WaterTexts, so argument-dependent lookup finds it and
// gtest can print both records on a failed comparison.
void PrintTo(const WaterTexts& t, std::ostream* os)
{
    *os << "{" << t.type << "|" << t.mode << "|" << t.strag << "|" << t.sms1 << "|" << t.sms2 << "|";
    for (const auto& level : t.levels)
        *os << level << ";";
    *os << "|" << t.rot << "}";
}

namespace {

WaterTexts OnePump()
{
    // The fields are type, mode, strag, sms1, sms2, the six level edit texts and rot.
    return {"bsn", "single", "3", "1", "2", {"005", "000", "010", "040", "000", "045"}, "0"};
}

TEST(WaterWriteCommand, FieldsInOrderWithTheLevelsOnTheWire)
{
    WaterTexts t = OnePump();
    t.sms1 = "4";
    t.sms2 = "0";
    t.rot = "1";
    // The levels go out through LevelToWire, so "005" becomes "50" and "010" "100", and the two
    // sms texts are joined by a comma.
    EXPECT_EQ(WaterWriteCommand(t), "!RZCF<water><type>bsn\r<mode>single\r<strag>3\r<sms>4,0\r"
                                    "<levels>50;00;100;400;00;450\r<rot>1\r</water>");
    // Nothing selected in "Система": "<mode>" goes with an empty value.
    t.mode.clear();
    EXPECT_NE(WaterWriteCommand(t).find("<mode>\r<strag>"), std::string::npos);
}

TEST(WaterWriteCommand, ALevelThatIsNotAWholeNumberBuildsNothing)
{
    for (const char* bad : {"", "1 2", "12a", "-"}) {
        WaterTexts t = OnePump();
        t.levels[kPump1Upper] = bad;
        // One bad level throws for the whole command, so a partly built write is never produced.
        EXPECT_THROW(WaterWriteCommand(t), EConvertError) << '"' << bad << '"';
    }
}

TEST(WaterBlock, WrittenBlockReadBackGivesTheSameTexts)
{
    WaterTexts twoPumps{"skv", "double", "2", "2", "5", {"001", "012", "020", "090", "095", "120"}, "1"};
    // Four-digit levels survive the round trip because LevelFromWire pads but never shortens.
    WaterTexts wideLevels{"bsn", "mixed", "3", "0", "0", {"1000", "1200", "2000", "9000", "9100", "9999"}, "0"};
    WaterTexts noMode = OnePump();
    noMode.mode.clear();
    for (const WaterTexts& t : {OnePump(), twoPumps, wideLevels, noMode}) {
        const auto reply = ParseWaterReply(Answer(WaterWriteCommand(t)));
        EXPECT_TRUE(reply.anyField);
        EXPECT_EQ(reply.texts, t) << WaterWriteCommand(t);
    }
}

TEST(ParseWaterReply, SmsTakesTheFirstAndThirdOfExactlyThreeCharacters)
{
    struct Case {
        const char* value;
        const char* first;
        const char* second;
    };
    // Only a value of exactly three characters fills sms1 and sms2, from its first and third
    // characters; any other length leaves both empty.
    const Case cases[] = {
        {"1,2", "1", "2"}, {"4,0", "4", "0"}, {"2;5", "2", "5"},  // the middle is not checked
        {"a,b", "a", "b"},                                        // kept as it came
        {"12,3", "", ""},  {"1,", "", ""},    {"", "", ""},      {"1,2,", "", ""},
    };
    for (const auto& c : cases) {
        const auto t = ParseWaterReply(std::string("$RZCf<water><sms>") + c.value + "\r</water>00").texts;
        EXPECT_EQ(t.sms1, c.first) << c.value;
        EXPECT_EQ(t.sms2, c.second) << c.value;
    }
}

TEST(ParseWaterReply, LevelsSplitAtSemicolonsAndComeOffTheWire)
{
    using Levels = std::array<std::string, 6>;
    // Each part goes through LevelFromWire, so a one-character part gives an empty level; text
    // with no ';' gives no levels at all.
    const std::pair<const char*, Levels> cases[] = {
        {"50;00;100;400;00;450", {"005", "000", "010", "040", "000", "045"}},
        {"10;20;30;40;50;60;70;80", {"001", "002", "003", "004", "005", "006"}},  // six at most
        {"450", {}},                                                              // no ";": none
        {"10;20;", {"001", "002", "", "", "", ""}},                               // empty last part
        {"100;", {"010", "", "", "", "", ""}},
        {";;", {}},
        {";100;200", {"010", "020", "", "", "", ""}},  // a leading ";" is dropped
        {"0;12340;5", {"", "1234", "", "", "", ""}},   // one character: no level
        {"10;;30", {"001", "", "003", "", "", ""}},
    };
    for (const auto& [value, levels] : cases)
        EXPECT_EQ(ParseWaterReply(std::string("$RZCf<water><levels>") + value + "\r").texts.levels, levels) << value;
}

TEST(ParseWaterReply, TagsAnywhereFirstOccurrenceValueToCrOrEnd)
{
    // Order does not matter, the first occurrence counts, "<mode>" is found
    // wherever it stands, and a value without CR runs to the end of the frame.
    const auto t =
        ParseWaterReply("$RZCf<water><rot>1\r<mode>local\r<type>skv\r<mode>double\r<strag>2</water>3A").texts;
    EXPECT_EQ(t.rot, "1");
    EXPECT_EQ(t.mode, "local");
    EXPECT_EQ(t.type, "skv");
    EXPECT_EQ(t.strag, "2</water>3A");
    EXPECT_EQ(t.levels, (std::array<std::string, 6>{}));
}

TEST(ParseWaterReply, AnyFieldTellsABareConfirmationFromABlock)
{
    // Only water tags count; a "$RZCF" confirmation with no tags, with empty tags or with another
    // block's fields reports false and leaves every text empty.
    const std::pair<const char*, bool> cases[] = {
        {"$RZCFY4E", false},
        {"$RZCF</water>A0", false},
        {"$RZCF<water></water>00", false},
        {"$RZCf<ftp><enable>1\r</ftp>00", false},  // another block's tags
        {"$RZCF<rot>0\r</water>00", true},
        {"$RZCF<sms>12345\r</water>00", true},  // present, even if it fills nothing
        {"$RZCF<levels>", true},
    };
    for (const auto& [frame, any] : cases) {
        const auto reply = ParseWaterReply(frame);
        EXPECT_EQ(reply.anyField, any) << frame;
        if (!any) {
            EXPECT_EQ(reply.texts, WaterTexts{}) << frame;
        }
    }
}

TEST(WaterBlock, PumpCountReadsItsLevelsLeftToRightAndStopsOnceDecided)
{
    // The alarm levels in OnePump are not zero, yet the count is 0, because only the pump levels
    // decide it.
    EXPECT_EQ(PumpCount(OnePump()), 0);
    EXPECT_EQ(PumpCount(WaterTexts{}), std::nullopt);  // no "<levels>" in the reply
    // A pump level sent as "0" comes off the wire empty.
    EXPECT_EQ(PumpCount(ParseWaterReply("<levels>50;0;100;400;00;450\r").texts), std::nullopt);
    // The alarm levels are not needed for the pump count.
    EXPECT_EQ(PumpCount(ParseWaterReply("<levels>0;00;100;400;00;5\r").texts), 0);
    struct Case {
        const char* pump2Lower;
        const char* pump2Upper;
        const char* pump1Lower;
        const char* pump1Upper;
        std::optional<int> count;
    };
    // A level that is not a number gives no count only when it has to be read; the "x" values in
    // the first two cases are never looked at.
    const Case cases[] = {
        {"000", "000", "x", "x", 0},      // decided by pump 2: pump 1 is not read
        {"010", "x", "000", "020", 1},    // pump 2 lower decides pump 2; pump 1 upper pump 1
        {"010", "020", "000", "000", 0},  // no pump 1 level above zero
        {"000", "0x1", "010", "020", std::nullopt},
        {"010", "020", "x", "030", std::nullopt},
    };
    for (const Case& c : cases) {
        WaterTexts t = OnePump();
        t.levels[kPump2Lower] = c.pump2Lower;
        t.levels[kPump2Upper] = c.pump2Upper;
        t.levels[kPump1Lower] = c.pump1Lower;
        t.levels[kPump1Upper] = c.pump1Upper;
        EXPECT_EQ(PumpCount(t), c.count) << c.pump2Lower << " " << c.pump2Upper << " " << c.pump1Lower << " "
                                         << c.pump1Upper;
    }
}

TEST(ParseWaterReply, CutShortRepliesFillWhatArrived)
{
    const std::string full = Answer(WaterWriteCommand(OnePump()));
    const auto firstTagEnd = full.find("<type>") + 6;
    // Every prefix length of a full answer is parsed, from empty to whole; anyField becomes true
    // once the "<type>" tag is complete, and no level ever grows past four characters.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const std::string cut = full.substr(0, n);
        const auto reply = ParseWaterReply(cut);
        EXPECT_EQ(reply.anyField, n >= firstTagEnd) << n;
        for (const auto& level : reply.texts.levels)
            EXPECT_LE(level.size(), 4u);
    }
    EXPECT_EQ(ParseWaterReply(full).texts, OnePump());
}

TEST(ParseWaterReply, GarbledRepliesNeverReadOutsideTheFrame)
{
    const std::string pieces[] = {"<levels>", "<sms>", "<type>", "<rot>", ";", ";",    ";",
                                  ",",        "\r",    "0",      "50",    "x", "\xC0", std::string(1, '\0'),
                                  "<",        ">",     "<level"};
    // The fixed seed makes the 3000 random frames the same on every run, so a failure can be
    // repeated.
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        std::string frame = "$RZCf";
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            frame += pieces[random() % std::size(pieces)];
        const auto t = ParseWaterReply(frame).texts;
        for (const std::string* text : {&t.type, &t.mode, &t.strag, &t.sms1, &t.sms2, &t.rot})
            EXPECT_LE(text->size(), frame.size());
        for (const auto& level : t.levels)
            EXPECT_LE(level.size(), frame.size() + 2);
    }
}

}  // namespace
}  // namespace rzk
