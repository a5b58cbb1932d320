#pragma once
// The table of units attached to the device's own bus: the "c" reply and the
// "!RZSC" write.
//
// Device types and bus speeds travel as one-character indexes. This layer
// works with those indexes; the two tables below give what each index stands
// for, in one place for every window that shows a unit (the main window's
// table, the drainage window's unit list, the sensor pages). The speeds are
// plain digits text (the same in every encoding); the type names are UTF-8, as
// the windows show them. An
// index character outside the tables (a type above 5, a speed above 3, or no
// digit at all) is kept as the raw character, so the window can show it as it
// came and a later write sends it back unchanged.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rzk {

inline constexpr int kMaxDevices = 32;
inline constexpr int kDeviceTypeCount = 6;
inline constexpr std::array<std::string_view, kDeviceTypeCount> kDeviceTypeNames{"Кордак 3М", "ТЛ1", "Кордак 4Э",
                                                                                 "КМРТ16",    "ПЛЭ", "МЕРАН"};
inline constexpr std::array<std::string_view, 4> kBusSpeeds{"2400", "4800", "9600", "19200"};
inline constexpr std::size_t kDeviceRecordSize = 5;

// One record: type index character, three-character bus number, speed index
// character, all as they came.
struct DeviceRecord {
    char type = '0';
    std::string number;
    char speed = '0';
    bool operator==(const DeviceRecord&) const = default;
};

// The table index of an index character, −1 when it lies outside the table.
int DeviceTypeIndex(char type);
int BusSpeedIndex(char speed);

// The records of a "c" reply. The count at positions 6-7 is converted with
// StrToInt (EConvertError when it is not a number, nothing returned then); the
// records follow from position 8, five characters each. Only whole records
// that lie before the checksum are taken, and never more than 32: a count
// above 32 or above what the reply carries yields what is there. A count of 0
// or less yields none.
std::vector<DeviceRecord> ParseDeviceTableReply(std::string_view frame);

// The index of the first of entries that occurs in cell, −1 when none does
// (the table's rule for reading a type or speed cell back).
int FirstEntryIn(std::string_view cell, const std::vector<std::string_view>& entries);

// The index character a grid cell stands for: the first entry occurring in
// it, as a digit; a cell of one character that matches no entry is a raw index
// character kept from a reply and stands for itself; otherwise nothing.
std::optional<char> CellIndex(std::string_view cell, const std::vector<std::string_view>& entries);

// "!RZSC" + the number of records as two digits + the records in order. At
// most 32 records are written (the grid holds no more).
std::string DeviceTableWriteCommand(const std::vector<DeviceRecord>& records);

}  // namespace rzk
