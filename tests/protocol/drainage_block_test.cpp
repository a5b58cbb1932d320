/*
 * Checks drainage settings in both directions. DrainageWriteCommand turns a DrainageTexts into an
 * "!RZCF<brn>...</brn>" command, and ParseDrainageReply reads a "$RZCf" answer back into texts
 * plus an anyField flag. Answer converts a write command into the answer the device gives for it,
 * so a write followed by a parse can be compared field by field. Further cases pin down three
 * things: the parser's left-to-right, consuming search; its behaviour on cut-short and random
 * frames; and the conversion of level rows and SMS recipients between wire and display form.
 */
#include "protocol/drainage_block.h"

#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "protocol/convert.h"
#include "protocol/frame.h"

namespace rzk {
namespace {

using Rows = std::array<std::string, kDrainageRows>;

// The device's answer to a stored write: the same fields behind "$RZCf",
// with the checksum.
std::string Answer(const std::string& command)
{
    // Drops the five-character "!RZCF" and puts the read-answer prefix in its place. The block
    // tags from the command are kept as they are.
    const std::string text = "$RZCf" + command.substr(5);
    return text + HexByte(Checksum(text));
}

}  // namespace

// Placed in rzk rather than the anonymous namespace so gtest finds it by argument-dependent
// lookup. Fields are split by "|", and each level row is followed by "/".
void PrintTo(const DrainageTexts& t, std::ostream* os)
{
    *os << "{" << t.enable << "|";
    for (const auto& row : t.levels)
        *os << row << "/";
    *os << "|" << t.lowEmerg << "|" << t.hiEmerg << "|" << t.waterHammer << "|" << t.sms << "|" << t.autoUnits << "|"
        << t.channel << "|" << t.rot << "}";
}

namespace {

DrainageTexts TwoRows()
{
    // Aggregate order is enable, levels, lowEmerg, hiEmerg, waterHammer, sms, autoUnits, channel,
    // rot. Two rows are filled and the rest stay empty.
    return {"1", {"100;400", "150;450"}, "50", "500", "5", "1;0", "1", "1", "0"};
}

TEST(DrainageWriteCommand, FilledRowsThenTheSevenTagsAlways)
{
    // enable comes first, then only the non-empty rows. After them come lowEmerg, hiEmerg,
    // water_hammer, sms, auto, channel and rot, each written even when empty.
    EXPECT_EQ(DrainageWriteCommand(TwoRows()),
              "!RZCF<brn><enable>1\r<level>100;400\r<level>150;450\r<lowEmerg>50\r<hiEmerg>500\r"
              "<water_hammer>5\r<sms>1;0\r<auto>1\r<channel>1\r<rot>0\r</brn>");
    // Empty rows are left out wherever they are; empty values are still written.
    const DrainageTexts sparse{"0", {"", "10;20", "", "30;40"}, "", "", "", "0;0", "", "2", "0"};
    EXPECT_EQ(DrainageWriteCommand(sparse),
              "!RZCF<brn><enable>0\r<level>10;20\r<level>30;40\r<lowEmerg>\r<hiEmerg>\r<water_hammer>\r"
              "<sms>0;0\r<auto>\r<channel>2\r<rot>0\r</brn>");
}

TEST(DrainageBlock, WrittenBlockReadBackGivesTheSameTexts)
{
    const DrainageTexts full{.enable = "1",
                             .levels = {"10;20", "30;40", "50;60", "70;80", "90;100", "110;120", "9990;9990"},
                             .lowEmerg = "00",
                             .hiEmerg = "12340",
                             .waterHammer = "012",
                             .sms = "2;5",
                             .autoUnits = "101",
                             .channel = "2",
                             .rot = "1"};
    // This group has no rows and mostly empty values, yet the written enable tag still makes
    // anyField true on read-back.
    const DrainageTexts empty{"0", {}, "", "", "", "0;0", "", "2", "0"};
    for (const DrainageTexts& t : {TwoRows(), full, empty}) {
        const auto reply = ParseDrainageReply(Answer(DrainageWriteCommand(t)));
        EXPECT_TRUE(reply.anyField);
        EXPECT_EQ(reply.texts, t) << DrainageWriteCommand(t);
    }
    // Rows 1 and 3 written come back as rows 1 and 2.
    DrainageTexts gap = TwoRows();
    // Empty rows are not written, so later rows move up and the read-back has no gap.
    gap.levels = {"10;20", "", "30;40"};
    EXPECT_EQ(ParseDrainageReply(Answer(DrainageWriteCommand(gap))).texts.levels, (Rows{"10;20", "30;40"}));
}

TEST(ParseDrainageReply, ReadsLeftToRightConsumingWhatItFound)
{
    struct Case {
        const char* frame;
        DrainageTexts texts;
    };
    // Each field is searched for only after the end of the last one found, in the write command's
    // order, so a field standing earlier in the frame is missed. In the second case enable is
    // found after rot, so rot is never seen.
    const Case cases[] = {
        // Three rows fill rows 1 to 3.
        {"<enable>1\r<level>1;2\r<level>3;4\r<level>5;6\r<lowEmerg>7\r",
         {"1", {"1;2", "3;4", "5;6"}, "7", "", "", "", "", "", ""}},
        // A field standing before one found earlier is not found.
        {"<rot>1\r<enable>1\r<channel>2\r", {"1", {}, "", "", "", "", "", "2", ""}},
        // The rows are read before "<lowEmerg>": a row behind it consumes it.
        {"<enable>1\r<lowEmerg>5\r<level>10;20\r<hiEmerg>6\r", {"1", {"10;20"}, "", "6", "", "", "", "", ""}},
        // "<levels>" is not "<level>"; eight rows fill seven.
        {"<levels>1;2\r<level>3;4\r", {"", {"3;4"}, "", "", "", "", "", "", ""}},
        {"<level>1\r<level>2\r<level>3\r<level>4\r<level>5\r<level>6\r<level>7\r<level>8\r<rot>1\r",
         {"", {"1", "2", "3", "4", "5", "6", "7"}, "", "", "", "", "", "", "1"}},
        // No CR after the last value: it runs to the end of the frame.
        {"<sms>2;4\r<auto>10</brn>5C", {"", {}, "", "", "", "2;4", "10</brn>5C", "", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDrainageReply(std::string("$RZCf<brn>") + c.frame).texts, c.texts) << c.frame;
}

TEST(ParseDrainageReply, AnyFieldTellsABareConfirmationFromABlock)
{
    // anyField turns true once any drainage tag is found, even with an empty value. Answers
    // holding only "Y", the block tags or another block's tags leave it false and every text at
    // its default.
    const std::pair<const char*, bool> cases[] = {
        {"$RZCFY4E", false},
        {"$RZCF</brn>00", false},
        {"$RZCF<brn></brn>00", false},
        {"$RZCf<water><levels>50;00\r</water>00", false},
        {"$RZCF<level>\r</brn>00", true},
        {"$RZCF<rot>0\r</brn>00", true},
    };
    for (const auto& [frame, any] : cases) {
        const auto reply = ParseDrainageReply(frame);
        EXPECT_EQ(reply.anyField, any) << frame;
        if (!any) {
            EXPECT_EQ(reply.texts, DrainageTexts{}) << frame;
        }
    }
}

TEST(DrainageBlock, SmsRecipientsAreTheNumbersAroundTheFirstSemicolon)
{
    using Pair = std::optional<std::pair<int, int>>;
    // A pair comes back only for an integer, one semicolon and another integer, and a leading
    // space is tolerated. Extra fields, a missing side or letters give no pair.
    const std::pair<const char*, Pair> cases[] = {
        {"1;0", Pair{{1, 0}}}, {"2;4", Pair{{2, 4}}}, {"0;7", Pair{{0, 7}}}, {" 3;5", Pair{{3, 5}}}, {"3", Pair{}},
        {"", Pair{}},          {"a", Pair{}},  // no ";": checks nothing
        {"a;1", Pair{}},       {"1;", Pair{}},        {";1", Pair{}},        {"1;2;3", Pair{}},      {"1;x", Pair{}},
    };
    for (const auto& [sms, recipients] : cases) {
        DrainageTexts t = TwoRows();
        t.sms = sms;
        EXPECT_EQ(SmsRecipients(t), recipients) << '"' << sms << '"';
    }
}

TEST(LevelRowFromWire, MinimumBeforeTheFirstSemicolonMaximumAfter)
{
    using Row = std::optional<std::pair<std::string, std::string>>;
    // The display form drops the last character of each side and pads what is left with zeros to
    // three characters, so "50" becomes "5", then "005". A side left empty stays empty. With no
    // semicolon there is no row, and the maximum takes everything after the first semicolon, so
    // "4560;7" gives "4560;".
    const std::pair<const char*, Row> cases[] = {
        {"1230;4560", Row{{"123", "456"}}},
        {"50;0", Row{{"005", ""}}},  // one character: nothing
        {"50;", Row{{"005", ""}}},   // an empty part: nothing
        {";", Row{{"", ""}}},
        {"0;00", Row{{"", "000"}}},
        {"1230;4560;7", Row{{"123", "4560;"}}},
        {"1230", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [row, levels] : cases)
        EXPECT_EQ(LevelRowFromWire(row), levels) << row;
}

TEST(LevelRowToWire, BothOrNeither)
{
    // Each side is read as an integer and written with a 0 appended: "045" is 45, giving "450",
    // and "000" gives "00". Two empty sides give an empty row and one empty side gives none. Text
    // that is not a number throws EConvertError.
    const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
        {"123", "456", "1230;4560"}, {"000", "045", "00;450"}, {" 12", "3", "120;30"}, {"", "", ""},
        {"5", "", std::nullopt},     {"", "5", std::nullopt},
    };
    for (const auto& [minimum, maximum, wire] : cases)
        EXPECT_EQ(LevelRowToWire(minimum, maximum), wire) << minimum << " " << maximum;
    EXPECT_THROW(LevelRowToWire("1 2", "3"), EConvertError);
    // What a read row shows is written back as it came.
    const auto shown = LevelRowFromWire("1230;4560");
    // The integer reading undoes the zero padding from LevelRowFromWire, so the displayed pair
    // reproduces the wire text.
    EXPECT_EQ(LevelRowToWire(shown->first, shown->second), "1230;4560");
}

TEST(ParseDrainageReply, CutShortRepliesFillWhatArrived)
{
    // Every prefix of a full answer, from empty to whole, is parsed. anyField turns true exactly
    // when the "<enable>" tag (8 characters) is complete, and the second row is only ever a
    // leading part of its full value.
    const std::string full = Answer(DrainageWriteCommand(TwoRows()));
    const auto firstTagEnd = full.find("<enable>") + 8;
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const auto reply = ParseDrainageReply(full.substr(0, n));
        EXPECT_EQ(reply.anyField, n >= firstTagEnd) << n;
        EXPECT_EQ(TwoRows().levels[1].rfind(reply.texts.levels[1], 0), 0u) << n;
    }
    EXPECT_EQ(ParseDrainageReply(full).texts, TwoRows());
}

TEST(ParseDrainageReply, GarbledRepliesNeverReadOutsideTheFrame)
{
    // The pieces include look-alike and partial tags, doubled separators, a high byte and NUL, so
    // random joins give nested, unterminated and repeated tags.
    const std::string pieces[] = {
        "<level>", "<level>", "<levels>", "<enable>",           "<sms>", "<rot>", ";",    "\r", "\r",
        "0",       "5",       "\x80",     std::string(1, '\0'), "<",     ">",     "<leve"};
    // A fixed seed makes the 3000 frames the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string frame = "$RZCf";
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            frame += pieces[random() % std::size(pieces)];
        const auto t = ParseDrainageReply(frame).texts;
        std::size_t total = t.enable.size() + t.sms.size() + t.rot.size();
        for (const auto& row : t.levels) {
            total += row.size();
            const auto levels = LevelRowFromWire(row);
            if (levels) {
                // Display padding can lengthen a row a little, so four characters beyond the wire
                // row are allowed.
                EXPECT_LE(levels->first.size() + levels->second.size(), row.size() + 4);
            }
        }
        EXPECT_LE(total, frame.size());  // consumed: no character is read twice
    }
}

}  // namespace
}  // namespace rzk
