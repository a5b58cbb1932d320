/*
 * Tagged blocks are the "<tag>value CR" texts that carry a settings window's fields. The tests
 * check the table between block names and window numbers, the write builder, the ways a value is
 * read from a reply (first match, consuming repeated tags, or from a numbered position), and the
 * helpers for semicolon lists and level texts. A level travels as a whole number with one
 * character appended, and LevelFromWire undoes LevelToWire for three-digit edit texts. Tag and
 * name matching is case-sensitive throughout.
 */
#include "protocol/tagged_block.h"

#include <gtest/gtest.h>

#include "protocol/convert.h"

namespace rzk {
namespace {

TEST(BlockTable, NamesAndWindowsBothWays)
{
    // Windows 1 to 4 map to these names; numbers outside give an empty name, and an unknown or
    // differently cased name gives -1.
    const std::pair<const char*, int> table[] = {{"ftp", 1}, {"water", 2}, {"brn", 3}, {"options", 4}};
    for (const auto& [name, window] : table) {
        EXPECT_EQ(BlockName(window), name);
        EXPECT_EQ(BlockWindow(name), window);
    }
    EXPECT_EQ(BlockName(0), "");
    EXPECT_EQ(BlockName(5), "");
    EXPECT_EQ(BlockWindow("Water"), -1);
    EXPECT_EQ(BlockReadRequest("water"), "!RZCf<water>");
    EXPECT_EQ(BlockReadRequest("options"), "!RZCf<options>");
}

TEST(SharedSettings, StartsAtTheMainWindowWithNoPointKnown)
{
    const SharedSettings settings;
    EXPECT_EQ(settings.activeWindow, 0);
    EXPECT_EQ(settings.decimalPoint, -1);
}

// The point is looked for only in characters 1 to 4, after the sign place: "012.3" gives 3 and
// "01." gives 2, while a point at character 0, or no point, gives 0.
TEST(DecimalPointOf, CountsWithinTheFourCharactersAfterTheSign)
{
    const std::pair<const char*, int> cases[] = {
        {"012.3", 3}, {"-12.3", 3}, {"0.123", 1}, {"+1.25", 2},
        {"0123.", 4}, {"01234", 0}, {".1234", 0},  // a point in the sign's place is not counted
        {"0", 0},     {"", 0},      {"012", 0},   {"01.", 2},
    };
    for (const auto& [value, position] : cases)
        EXPECT_EQ(DecimalPointOf(value), position) << value;
}

TEST(BlockWriter, TagValueAndCrPerFieldThenTheEndTag)
{
    // Each field is written as its tag, its value and a CR, even when the value is empty; the end
    // tag follows without a CR.
    EXPECT_EQ(BuildBlockWrite("water", {{"type", "1"}, {"levels", "10;20;"}, {"rot", ""}}),
              "!RZCF<water><type>1\r<levels>10;20;\r<rot>\r</water>");
    EXPECT_EQ(BuildBlockWrite("brn", {}), "!RZCF<brn></brn>");
    // Repeated tags are written once per entry; line breaks never enter a value.
    EXPECT_EQ(BlockWriter("brn").Add("level", "10;20").Add("level", "3\r0;4\n0").Finish(),
              "!RZCF<brn><level>10;20\r<level>30;40\r</brn>");
}

TEST(TagValue, ValueUpToTheNextCr)
{
    const std::string frame = "$RZCf<water><type>1\r<levels>10;20;30\r<level>5\r<mode>\r</water>4F";
    // A match needs the whole "<name>" with its closing '>', which is why "level" is not found
    // inside "<levels>".
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"type", "1"}, {"levels", "10;20;30"}, {"level", "5"},          // not found inside "<levels>"
        {"mode", ""},  {"rot", std::nullopt},  {"Type", std::nullopt},  // tags are case-sensitive
    };
    for (const auto& [field, value] : cases)
        EXPECT_EQ(TagValue(frame, field), value) << field;

    // No CR after the value: everything to the end, end tag and checksum included.
    EXPECT_EQ(TagValue("$RZCf<ftp><ip>1.2.3.4</ftp>A1", "ip"), "1.2.3.4</ftp>A1");
    // Only the first occurrence counts.
    EXPECT_EQ(TagValue("<mode>1\r<mode>2\r", "mode"), "1");
    // A tag at the very end has an empty value.
    EXPECT_EQ(TagValue("$RZCf<mode>", "mode"), "");
}

TEST(ExtractTagValue, StartPositions)
{
    // Positions are 1-based and 0 reads like 1; a start at the CR or past the end gives an empty
    // value.
    EXPECT_EQ(ExtractTagValue("ab\rcd", 1), "ab");
    EXPECT_EQ(ExtractTagValue("ab\rcd", 3), "");
    EXPECT_EQ(ExtractTagValue("ab\rcd", 4), "cd");
    EXPECT_EQ(ExtractTagValue("ab\rcd", 6), "");
    EXPECT_EQ(ExtractTagValue("ab\rcd", 100), "");
    EXPECT_EQ(ExtractTagValue("ab\rcd", 0), "ab");
    // FindTag gives the 1-based place where the tag's '<' stands, and 0 when the tag is absent.
    EXPECT_EQ(FindTag("x<a>", "a"), 2);
    EXPECT_EQ(FindTag("x<a>", "b"), 0);
}

TEST(TakeTagValue, ReadsRepeatedTagsInOrderAndConsumes)
{
    std::string text = "$RZCf<brn><type>1\r<level>10;20\r<lowEmerg>5\r<level>30;40\r<level>\r<level>70;80</brn>C3";
    EXPECT_EQ(TakeTagValue(text, "level"), "10;20");
    // Everything up to and including the value's CR is removed, the earlier "<type>" field as
    // well, so the next call starts after the value just read.
    EXPECT_EQ(text, "<lowEmerg>5\r<level>30;40\r<level>\r<level>70;80</brn>C3");
    EXPECT_EQ(TakeTagValue(text, "level"), "30;40");
    EXPECT_EQ(TakeTagValue(text, "level"), "");
    // The last value has no CR, so it runs to the end of the text and empties it; the next call
    // finds nothing.
    EXPECT_EQ(TakeTagValue(text, "level"), "70;80</brn>C3");
    EXPECT_EQ(text, "");
    EXPECT_EQ(TakeTagValue(text, "level"), std::nullopt);

    std::string untouched = "<a>1\r";
    EXPECT_EQ(TakeTagValue(untouched, "b"), std::nullopt);
    EXPECT_EQ(untouched, "<a>1\r");
}

TEST(ListElement, ElementsOfASemicolonList)
{
    struct Case {
        const char* list;
        int n;
        const char* element;
    };
    // As the table records, elements are numbered from 1; a number past the end gives the last
    // element; text with no ';' gives "0" even when it holds a value; a leading ';' is skipped.
    const Case cases[] = {
        {"a;b;c", 1, "a"}, {"a;b;c", 2, "b"}, {"a;b;c", 3, "c"}, {"1;2;3", 7, "3"}, {"5", 1, "0"},    {"5;", 1, "5"},
        {"5;", 2, ""},  // the empty element after a trailing ";"
        {"", 1, "0"},      {";;", 1, ""},     {";7;", 1, "7"},   {"1;;3", 2, ""},   {"1;;3", 3, "3"}, {"a;b", 0, "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ListElement(c.list, c.n), c.element) << c.list << " n=" << c.n;
}

TEST(LevelToWire, WholeNumberWithAZeroAppended)
{
    // The digits are read as a whole number, so leading zeros go and "000" becomes "0" plus the
    // appended "0"; leading blanks are accepted, while trailing or inner blanks, commas and
    // letters throw EConvertError.
    const std::pair<const char*, const char*> cases[] = {
        {"045", "450"}, {"000", "00"}, {"1234", "12340"}, {"7", "70"}, {" 12", "120"},
    };
    for (const auto& [digits, wire] : cases)
        EXPECT_EQ(LevelToWire(digits), wire) << digits;
    for (const char* bad : {"", "1 2", "12 ", "   ", "1,2", "x"})
        EXPECT_THROW(LevelToWire(bad), EConvertError) << '"' << bad << '"';
}

TEST(LevelFromWire, DropsTheLastCharacterAndPadsToThree)
{
    // Only left padding is added: one character leaves nothing, and "12340" stays four digits
    // long.
    const std::pair<const char*, const char*> cases[] = {
        {"1230", "123"}, {"50", "005"}, {"00", "000"}, {"0", ""}, {"", ""}, {"450", "045"}, {"12340", "1234"},
    };
    for (const auto& [wire, digits] : cases)
        EXPECT_EQ(LevelFromWire(wire), digits) << wire;
    // Round trip through the wire for every three-digit edit text.
    for (const char* digits : {"000", "005", "045", "123", "999"})
        EXPECT_EQ(LevelFromWire(LevelToWire(digits)), digits);
}

TEST(LevelEditMask, ByPositionAndWindow)
{
    struct Case {
        int position;
        const char* well;
        const char* drainage;
    };
    // Positions 1 to 4 put a ',' in that place among the digits, and any other position gives four
    // digits with no point; at position 4 the drainage mask has only three digits.
    const Case cases[] = {
        {1, ",999;0;*", ",999;0;*"},  {2, "9,99;0;*", "9,99;0;*"}, {3, "99,9;0;*", "99,9;0;*"},
        {4, "9999,;0;*", "999,;0;*"}, {0, "9999;0;*", "9999;0;*"}, {-1, "9999;0;*", "9999;0;*"},
        {5, "9999;0;*", "9999;0;*"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelEditMask(c.position, LevelColumn::Well), c.well) << c.position;
        EXPECT_EQ(LevelEditMask(c.position, LevelColumn::Drainage), c.drainage) << c.position;
    }
}

}  // namespace
}  // namespace rzk
