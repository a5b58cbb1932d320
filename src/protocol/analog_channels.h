#pragma once
// The sensor unit's analog channel table: one record per analog channel
// (1-5; the RZK65 test window uses 1 and 2) with the current value from the
// status poll and the upper and lower sensor values from the analog page's
// read. kNoValue stands for a value not known. The table lives as long as the
// program; the test window and its sensor pages share it.
#include <array>

namespace rzk {

inline constexpr double kNoValue = -999;

struct AnalogChannel {
    double current = kNoValue;
    double upper = kNoValue;
    double lower = kNoValue;
    // The sensor type code (0 off, 1 "0 - 5 мА", 2 "4 - 20 мА") as last read
    // for this channel; -1 while none has been read.
    int sensorType = -1;
};

using AnalogChannelTable = std::array<AnalogChannel, 5>;

}  // namespace rzk
