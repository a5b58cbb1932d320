/*
 * Converts between a "c" reply, a DeviceRecord list and the "!RZSC" write command. It also maps
 * index characters and grid cells back to table positions.
 */
#include "protocol/device_table.h"

#include <algorithm>

#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/frame.h"

namespace rzk {

int DeviceTypeIndex(char type)
{
    // '0' to '5' give 0 to 5, and any other character gives -1.
    return type >= '0' && type < '0' + kDeviceTypeCount ? type - '0' : -1;
}

int BusSpeedIndex(char speed)
{
    return speed >= '0' && speed < '0' + static_cast<int>(kBusSpeeds.size()) ? speed - '0' : -1;
}

std::vector<DeviceRecord> ParseDeviceTableReply(std::string_view frame)
{
    const std::string_view body = Body(frame);
    // The count sits at body positions 6-7. If it is not a number, this throws before any record
    // is read.
    const int count = StrToInt(SubStr(body, 6, 2));
    // Records start at position 8, so (size - 7) / 5 whole records fit. A 17-character body gives
    // 2 records, at positions 8-12 and 13-17.
    const long long present = body.size() >= 7 ? static_cast<long long>((body.size() - 7) / kDeviceRecordSize) : 0;
    // A zero or negative count makes taken at most 0, so no record is read.
    const long long taken = std::min<long long>({count, present, kMaxDevices});
    std::vector<DeviceRecord> records;
    for (long long r = 0; r < taken; ++r) {
        const std::string record = SubStr(body, 8 + static_cast<long long>(kDeviceRecordSize) * r, kDeviceRecordSize);
        records.push_back(DeviceRecord{CharAt(record, 1), SubStr(record, 2, 3), CharAt(record, 5)});
    }
    return records;
}

int FirstEntryIn(std::string_view cell, const std::vector<std::string_view>& entries)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].empty() && Contains(cell, entries[i]))
            return static_cast<int>(i);
    return -1;
}

std::optional<char> CellIndex(std::string_view cell, const std::vector<std::string_view>& entries)
{
    const int index = FirstEntryIn(cell, entries);
    // Only the first ten entries can map to a single digit character.
    if (index >= 0 && index <= 9)
        return static_cast<char>('0' + index);
    // A one-character cell matching no entry is returned as itself.
    if (cell.size() == 1)
        return cell.front();
    return std::nullopt;
}

std::string DeviceTableWriteCommand(const std::vector<DeviceRecord>& records)
{
    const std::size_t n = std::min<std::size_t>(records.size(), kMaxDevices);
    std::string command = "!RZSC";
    // n is at most 32, so the pad always gives two digits: three records give "!RZSC03".
    if (n < 10)
        command += '0';
    command += std::to_string(n);
    for (std::size_t i = 0; i < n; ++i) {
        command += records[i].type;
        command += records[i].number;
        command += records[i].speed;
    }
    return command;
}

}  // namespace rzk
