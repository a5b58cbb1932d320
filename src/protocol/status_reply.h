#pragma once
// The RZK65's live replies shown by the test window: the status reply "T"
// (clock, guard, power, then one CR-ended line per bus device and a "D" line
// with the date and the GSM signal level) and the output-key reply "W".
//
// Positions are 1-based within the frame text as the dispatch delivers it,
// but only its body is read: the checksum digits at the end are never taken
// for data. What did not arrive is reported as absent, so the window leaves
// the control that shows it as it was (or empty, for the live sensor edits).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/analog_channels.h"

namespace rzk {

enum class Lamp { Unchanged, Green, Red };

// One analog channel of the sensor unit's status line. The texts are what
// the window's value and state edits show; current is the value as a number
// for the analog channel table (kNoValue when it is not one).
struct AnalogReading {
    std::string value;  // Windows-1251 bytes as received (digits, "-", ".")
    std::string state;  // UTF-8
    double current = kNoValue;

    bool operator==(const AnalogReading&) const = default;
};

// The sensor unit's line ("5000…"): an error letter at 5, five analog
// fields of seven characters from 6, the discrete inputs at 62, 64 … 70.
struct SensorUnitStatus {
    std::string error;  // UTF-8 text for the error label; empty without error
    // Channels 1-5. Every current value is kNoValue unless a complete field
    // with a number arrived, also when the line carries an error.
    std::array<AnalogReading, 5> analog;
    // Inputs 1-5: true closed ("0" or "2"), false open; absent when the line
    // ends before the input's character.
    std::array<std::optional<bool>, 5> inputs;

    bool operator==(const SensorUnitStatus&) const = default;
};

struct StatusReply {
    Lamp guard = Lamp::Unchanged;  // position 6: "0"/"2" green, "1"/"3" red
    Lamp power = Lamp::Unchanged;  // position 7: "0" green, anything else red
    // From the "D" line: day.month.year + " " + the clock of positions 8-13
    // as HH:MM:SS; absent without a "D" line or with its date cut short.
    std::optional<std::string> clock;
    // The signal level 0-31 from the "D" line: a text that is not a number
    // and 99 count as 0, higher levels are shown at the gauge's end; absent
    // when the line ends before it.
    std::optional<int> signal;
    // The line of the sensor unit with bus number 000, if the reply has one.
    std::optional<SensorUnitStatus> sensor;
};

// The frame text of a "T" reply, checksum included.
StatusReply ParseStatusReply(std::string_view frame);

// One sensor-unit line, its CR (if any) included.
SensorUnitStatus ParseSensorUnitStatus(std::string_view line);

// The analog field's seven characters: state letter, sign place, value.
AnalogReading ParseAnalogField(std::string_view field);

struct KeyReply {
    int key = 0;                  // 1 or 2
    Lamp lamp = Lamp::Unchanged;  // position 7: "0" red, anything else green
    // Position 8: "Y" done, anything else not; absent when it did not arrive.
    std::optional<bool> done;
};

// The frame text of a "W" reply; absent when position 6 names no key.
std::optional<KeyReply> ParseKeyReply(std::string_view frame);

// The key commands "!RZCW" + key digit ("0" key 1, "1" key 2) + action.
std::string KeyCommand(int key, bool on);

}  // namespace rzk
