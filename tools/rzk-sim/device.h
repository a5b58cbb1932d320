#pragma once
// The simulated RZK65 and its МЕРАН sensor unit (bus number 000) as plain
// logic: one received command line in, one reply out. No I/O and no threads;
// the Simulator drives it from its worker and guards it with its lock.
#include <array>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rzk::sim {

// One analog channel of the sensor unit: its settings as the sensor unit
// stores them (wire texts) and the reading reported in the status reply.
struct AnalogChannel {
    char type = '0';          // "0" off, "1" 0-5 mA, "2" 4-20 mA
    std::string unit = "19";  // two digits
    std::string upper = "010.0";
    std::string lower = "000.0";
    std::string upperAlarm = "009.0";
    std::string lowerAlarm = "001.0";
    std::string reading = "N005.25";  // seven characters: state letter + value
};

// Everything the device keeps. Texts are held as they travel on the wire.
struct DeviceState {
    char mode = '0';                            // operating mode digit
    std::array<std::string, 5> phones;          // wire lines, 13 or 11 characters
    std::string table;                          // device records, 5 characters each
    std::map<std::string, std::string> blocks;  // block name -> field text between its tags
    std::string transferModes = "0100";         // four digits
    // The commands each dispatcher number 1-5 may send, in the device's own
    // notation: command names separated by ";". Read with "!RZCu" + number,
    // written with "!RZCU" + number + list; a refused write is answered "Z".
    std::array<std::string, 5> allowedCommands;
    std::array<char, 2> keys{'0', '0'};  // output keys, "1" on
    long long clockOffsetSeconds = 0;    // device clock minus host clock
    bool clockSet = false;               // set by "D" or "t" since start
    char guard = '0';                    // status reply position 6
    char power = '0';                    // status reply position 7
    std::string signal = "23";           // GSM signal level, two digits
    // Sensor unit.
    char sensorError = '0';  // error letter of its status line; "0" none
    std::array<AnalogChannel, 5> analog;
    std::string discreteSense = "00000000";  // sense of inputs 1-5 and the three trailing digits
    std::string discreteInputs = "01011";    // live state of inputs 1-5, "0" closed
    std::array<std::string, 5> calibration;  // six characters each, e.g. "01.000"
    // Commands the device leaves unanswered: a received line that begins with
    // one of these texts gets no reply at all (a device that does not know
    // it, or lost it on the line).
    std::vector<std::string> unanswered;

    DeviceState();
};

// A reply ready for the wire except for its checksum: framed replies get their
// checksum and LF from the Simulator (which may corrupt it), unframed ones
// (the "$DEDAV" confirmation) go out as they are.
struct Reply {
    std::string text;
    bool framed = true;
};

struct DeviceOptions {
    // Writes are refused and not stored: settings blocks and the transfer
    // modes answered "N" ("$RZCFN", "$RZCRN"), the
    // mode, numbers and table (main-window writes) answered "Z".
    bool refuseWrites = false;
    bool answerZ = false;  // every command is answered "Z"
    // A stored block write is confirmed by "$RZCFY" alone, without any of the
    // block's tags; otherwise the confirmation repeats the block.
    bool bareWriteAnswers = false;
    // Host clock, seconds since the epoch; empty: the system clock.
    std::function<std::time_t()> hostClock;
};

class Device {
public:
    explicit Device(int clockOffsetMinutes = 0);

    // Handles one received line (without its LF). Returns the reply, if any.
    // Sets handshake when the line was the program's "DEDAV".
    std::optional<Reply> HandleLine(std::string_view line, const DeviceOptions& options, bool& handshake);

    DeviceState& State() { return state_; }
    const DeviceState& State() const { return state_; }

    // The device clock (host clock + offset) broken down into local time.
    std::tm DeviceTime(const DeviceOptions& options) const;

    static const char* const kVersion;

private:
    std::string HandleCommand(std::string_view text, const DeviceOptions& options);
    std::string HandleSensor(std::string_view text);
    std::string SensorCommand(std::string_view inner);
    std::string StatusReply(char cls, const DeviceOptions& options) const;
    std::string SetClock(std::string_view digits, bool timeOnly, const DeviceOptions& options);
    std::string ReadBlock(std::string_view args) const;
    std::string WriteBlock(std::string_view args, const DeviceOptions& options);
    std::string WritePhone(std::string_view args, const DeviceOptions& options);
    std::string WriteTable(std::string_view args, const DeviceOptions& options);
    std::string AllowedCommands(char code, std::string_view args, const DeviceOptions& options);
    bool HasSensorUnit() const;

    DeviceState state_;
};

// "$RZ" + class + "Z": the device does not know the command.
std::string UnknownReply(char cls);

}  // namespace rzk::sim
