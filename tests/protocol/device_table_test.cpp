/*
 * Checks how the device table travels in both directions: a read reply "$RZSc" carries a two-digit
 * count and five-character records (type character, three-digit number, speed character) before
 * its checksum, and the write command "!RZSC" carries the same layout. ParseDeviceTableReply takes
 * only whole records that the count announces and the frame carries, capped at 32. The index
 * helpers map characters and cell texts onto the type and speed tables, and keep a raw digit that
 * lies outside them. The last test feeds a write command back as a reply and gets the same table.
 */
#include "protocol/device_table.h"

#include <gtest/gtest.h>

#include "protocol/convert.h"
#include "protocol/frame.h"

namespace rzk {

// Lets gtest print a DeviceRecord as {type number speed} when an EXPECT_EQ on records fails.
void PrintTo(const DeviceRecord& r, std::ostream* os)
{
    *os << '{' << r.type << ' ' << r.number << ' ' << r.speed << '}';
}

namespace {

// Appends the two hex checksum characters, so the parser gets a frame and never takes the checksum
// for record data.
std::string Frame(const std::string& body)
{
    return body + HexByte(Checksum(body));
}

// Builds n records of five characters each, '1', 100+i and '2'; the number stays three digits
// while i is below 900.
std::string Records(int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        const std::string number = std::to_string(100 + i);
        text += '1' + number + '2';
    }
    return text;
}

TEST(ParseDeviceTableReply, RecordsAsTheyCame)
{
    // After "$RZSc" comes the count "02", then "00122" becomes {'0',"012",'2'} and "52000" becomes
    // {'5',"200",'0'}.
    const auto records = ParseDeviceTableReply(Frame("$RZSc020012252000"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], (DeviceRecord{'0', "012", '2'}));
    EXPECT_EQ(records[1], (DeviceRecord{'5', "200", '0'}));
    // Digits outside the tables are kept as the raw characters.
    EXPECT_EQ(records[1].type, '5');
    // The count "01" is followed by "71239", which becomes {'7',"123",'9'}, with type and speed
    // kept as raw characters.
    EXPECT_EQ(ParseDeviceTableReply(Frame("$RZSc0171239")), (std::vector<DeviceRecord>{{'7', "123", '9'}}));
    EXPECT_EQ(ParseDeviceTableReply(Frame("$RZSc01x123y")), (std::vector<DeviceRecord>{{'x', "123", 'y'}}));
}

TEST(ParseDeviceTableReply, TakesOnlyWholeRecordsThatArePresent)
{
    struct Case {
        std::string body;
        std::size_t records;
    };
    // The number of records taken is the smallest of the count (0 when it is negative), the whole
    // records present and 32.
    const Case cases[] = {
        {"$RZSc00", 0},
        {"$RZSc00" + Records(3), 0},  // count 0: none, whatever follows
        {"$RZSc-1" + Records(3), 0},
        {"$RZSc05" + Records(2), 2},          // the count claims more than the reply carries
        {"$RZSc03" + Records(2) + "123", 2},  // a cut record is not taken
        {"$RZSc99" + Records(40), 32},        // never more than 32
        {"$RZSc40" + Records(33), 32},
        {"$RZSc32" + Records(32), 32},
        {"$RZSc02" + Records(5), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDeviceTableReply(Frame(c.body)).size(), c.records) << c.body;
    // The checksum is never read as a record.
    const auto cut = ParseDeviceTableReply("$RZSc011234");  // "34" is the checksum
    EXPECT_TRUE(cut.empty());
}

TEST(ParseDeviceTableReply, CountThatIsNotANumberRaises)
{
    // A count that is not a number raises EConvertError, and so do a body too short to hold a
    // count and an empty input.
    for (const char* body : {"$RZSc", "$RZScxx12345", "$RZSc1a12345", "$RZS"})
        EXPECT_THROW(ParseDeviceTableReply(Frame(body)), EConvertError) << body;
    EXPECT_THROW(ParseDeviceTableReply(""), EConvertError);
}

TEST(DeviceTableIndexes, InsideAndOutsideTheTables)
{
    // Type characters '0' to '5' map to indexes 0 to 5 and speed characters '0' to '3' to indexes
    // 0 to 3; anything else gives -1.
    EXPECT_EQ(DeviceTypeIndex('0'), 0);
    EXPECT_EQ(DeviceTypeIndex('5'), 5);
    EXPECT_EQ(DeviceTypeIndex('6'), -1);
    EXPECT_EQ(DeviceTypeIndex('x'), -1);
    EXPECT_EQ(BusSpeedIndex('3'), 3);
    EXPECT_EQ(BusSpeedIndex('4'), -1);
    EXPECT_EQ(BusSpeedIndex('\0'), -1);
}

TEST(CellIndex, FirstEntryOccurringOrTheRawCharacter)
{
    // CellIndex returns the digit of the first entry that occurs in the cell, so " ТЛ1 " gives
    // '1'. A lone digit stands for itself, and an empty or unknown cell gives nullopt.
    const std::vector<std::string_view> types{"Кордак 3М", "ТЛ1", "Кордак 4Э", "КМРТ16", "ПЛЭ", "МЕРАН"};
    const std::vector<std::string_view> speeds(kBusSpeeds.begin(), kBusSpeeds.end());
    EXPECT_EQ(CellIndex("МЕРАН", types), '5');
    EXPECT_EQ(CellIndex("Кордак 4Э", types), '2');
    EXPECT_EQ(CellIndex(" ТЛ1 ", types), '1');  // occurs in the cell
    EXPECT_EQ(CellIndex("19200", speeds), '3');
    EXPECT_EQ(CellIndex("2400", speeds), '0');
    EXPECT_EQ(CellIndex("7", types), '7');  // a raw digit from a reply stands for itself
    EXPECT_EQ(CellIndex("9", speeds), '9');
    EXPECT_EQ(CellIndex("", types), std::nullopt);
    EXPECT_EQ(CellIndex("Неизвестный", types), std::nullopt);
    EXPECT_EQ(FirstEntryIn("x", {}), -1);
}

TEST(DeviceTableWriteCommand, CountAndRecords)
{
    // "!RZSC" is followed by the two-digit count and the records in order; an empty table gives
    // the count "00".
    EXPECT_EQ(DeviceTableWriteCommand({{'0', "012", '2'}, {'5', "200", '0'}}), "!RZSC020012252000");
    EXPECT_EQ(DeviceTableWriteCommand({}), "!RZSC00");

    std::vector<DeviceRecord> nine(9, {'1', "001", '1'});
    // The count is zero-padded to two digits. Forty records are cut to 32, so the command is 7 +
    // 32*5 = 167 characters long.
    EXPECT_EQ(DeviceTableWriteCommand(nine).substr(0, 7), "!RZSC09");
    std::vector<DeviceRecord> twelve(12, {'1', "001", '1'});
    EXPECT_EQ(DeviceTableWriteCommand(twelve).substr(0, 7), "!RZSC12");
    std::vector<DeviceRecord> many(40, {'1', "001", '1'});
    const std::string command = DeviceTableWriteCommand(many);
    EXPECT_EQ(command.substr(0, 7), "!RZSC32");
    EXPECT_EQ(command.size(), 7u + 32 * 5);
}

TEST(DeviceTableWriteCommand, ReadBackIsTheSameTableRawDigitsIncluded)
{
    const std::vector<DeviceRecord> table{{'0', "012", '2'}, {'7', "345", '9'}, {'5', "200", '3'}};
    const std::string command = DeviceTableWriteCommand(table);
    // The device answers the read with the same count and records after "$RZSc".
    const std::string reply = Frame("$RZSc" + command.substr(5));
    EXPECT_EQ(ParseDeviceTableReply(reply), table);
}

}  // namespace
}  // namespace rzk
