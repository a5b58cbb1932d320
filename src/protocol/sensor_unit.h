#pragma once
// The МЕРАН sensor unit on the RZK65's bus (number 000): its command texts,
// the checks of the values the analog page writes, its channel and
// calibration answers, and the calibration coefficient calculation.
//
// Commands ("inner" texts, nested for sending with FrameSensorCommand):
//   "#MRN000u" + n             read analog channel n (1-5), or the discrete block (n = 9)
//   "#MRN000U" + c + t + uu + v1 v2 v3 v4
//                              write analog channel c: type digit, two-digit unit,
//                              upper sensor, lower sensor, upper alarm, lower alarm
//   "#MRN000U9" + d1..d5 + "000"  write the sense of the five discrete inputs
//   "#MRN000d" + c             read the calibration coefficient of channel c
//   "#MRN000D" + c + k         write it: k six characters, "0d.ddd"
//
// A value on the wire is five characters: the sign place ("0" for "+", or
// "-") and four characters of digits and one ".". On screen the "0" sign is
// shown as "+".
//
// Answers, 1-based from the "~": 6 channel digit ("9" the discrete block);
// analog: 7 type digit, 8-9 unit, 10/15/20/25 the four values; discrete: 7-11
// the sense of inputs 1-5; calibration: 7-12 the coefficient. The parsers take
// the answer from its "~" up to, not including, the frame's two checksum
// characters: a field is read only when all its characters are there, so an
// answer cut short never lends checksum digits to a value, and a field that
// did not arrive whole is left out (nothing shown, nothing changed).
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rzk {

// "!" + inner + its two-digit checksum + CR: what waits in the test window's
// pending-command slot (SendCommand frames it once more).
std::string FrameSensorCommand(std::string_view inner);

std::string SensorReadCommand(int channel);  // channel 1-5, or 9 for the discrete block
std::string SensorChannelWriteCommand(int channel, int type, std::string_view unit,
                                      const std::array<std::string, 4>& values);
std::string DiscreteWriteCommand(const std::array<int, 5>& sense);
std::string CalibrationReadCommand(int channel);
std::string CalibrationWriteCommand(int channel, std::string_view coefficient);

// The unit code of the unit list's index: two digits, "19" when no unit is
// chosen (index -1).
std::string UnitCode(int index);

// A decimal number with "." as the point: an optional sign, digits and at most
// one "."; at least one digit. Nothing else, blanks included.
bool TrySensorNumber(std::string_view text, double& value);

// The checks of the four values of an analog write, in the order they are
// made; the first that fails names the message.
enum class LimitCheck {
    Ok,
    Length,  // "Предельные значения и аварийные уровни должны состоять из 5 символов"
    Sign,    // "Первым символом ... должен быть знак "+" или "-" "
    NoPoint,     // "... должны иметь знак "." точку "
    PointPlace,  // "Знак "точка" должен быть расположен одинакого во всех введённых значениях"
    Number,      // "Одно из значений уровня введено не правильно"
};

struct LimitValues {
    LimitCheck check = LimitCheck::Ok;
    std::array<std::string, 4> wire;  // set when check is Ok: "+" made "0"
};

// The four edit values (as the edits give them: unfilled places at the end
// dropped, unfilled places inside read as blanks) checked and made wire
// values. A blank anywhere after the sign fails as a number: "+ 1.5" is not
// sent as "0 1.5".
LimitValues CheckLimitValues(const std::array<std::string, 4>& texts);

// A whole wire value (sign place "0" or "-", then four characters of digits
// with at most one ".") read as a number; false for anything else, a
// cut-short value included.
bool TrySensorValue(std::string_view wire, double& value);

// A wire value as the value edit shows it: a leading "0" shown as "+".
std::string LimitForEdit(std::string_view wire);

// The decimal-point position an upper sensor value of channel 1 gives, or
// nothing when the value is not a whole value (TrySensorValue): a cut-short or
// garbled answer must not change the position.
std::optional<int> DecimalPointFromUpper(std::string_view wire);

// ---- Answers ---------------------------------------------------------------

// An analog or discrete channel answer (the text from the "~", without the
// checksum), read field by field in the order the page applies them. A
// channel, type or unit field that is there whole but is not a number ends
// the read: badText is the offending text, and the fields after it stay
// unset. A field cut short by the end of the answer ends the read as well,
// without badText: it and the fields after it stay unset.
struct SensorChannelReply {
    bool discrete = false;
    // Discrete: input k active (anything but "0"); unset when the answer
    // ends before its character.
    std::array<std::optional<bool>, 5> active{};

    std::optional<int> channel;         // analog: 1-9 as sent (position 6)
    std::optional<int> type;            // position 7
    std::optional<int> unit;            // positions 8-9
    std::array<std::string, 4> values;  // wire texts at 10, 15, 20, 25: five characters, or empty when cut
    std::optional<std::string> badText;
};

SensorChannelReply ParseSensorChannelReply(std::string_view text);

// The coefficient of a calibration answer (the text from the "~", without the
// checksum): the six characters at 7-12, or empty when the answer ends before
// all six.
std::string ParseCalibrationReply(std::string_view text);

// What a short answer "$~" + letter says went wrong (the letter at position
// 4): "B" the unit's polling is blocked, "N" there is no unit on the bus, "S"
// a link fault, "Z" a command the unit does not know or refuses. The phrase
// as a record's reason gives it ("устройство отсутствует"); nothing for any
// other letter.
std::optional<std::string_view> SensorFailure(char letter);
// The same as the log's message: its first letter a capital ("Устройство
// отсутствует"); empty for any other letter.
std::string SensorFailureMessage(char letter);

// ---- Calculation -----------------------------------------------------------

enum class CalibrationCheck {
    Ok,
    NoCoefficient,  // "Не прочитан коэффициент прибора!"
    NoCurrent,      // "Нет текущих данных"
    NoLimits,       // "Нет уставок"
    EqualLimits,    // upper equal to lower: no range to scale by
    NoType,         // the channel's sensor type was not read
    SensorOff,      // the channel's sensor is off: no coefficient to compute
    OutOfRange,     // the new coefficient is outside 0 <= k < 10
};

struct CalibrationInput {
    std::string oldCoefficient;  // the coefficient display, e.g. "01.000"
    double current;
    double upper;
    double lower;
    int sensorType;  // -1 not read, 0 off, 1 "0 - 5 мА", 2 "4 - 20 мА"
};

struct CalibrationResult {
    CalibrationCheck check = CalibrationCheck::Ok;
    double value = 0;
    std::string digits;  // Ok: the four digits of the coefficient edit ("1000" is 01.000)
};

// f = (current - lower) / (upper - lower); 0-5 mA: new = 2 f old;
// 4-20 mA: new = (16 f + 4) / 12 old. The digits are new written with 15
// significant digits in fixed notation and cut, not rounded, after the third
// decimal (1.005, stored as 1.00499..., still gives 1005).
CalibrationResult CalculateCalibration(const CalibrationInput& input);

// The digits of a coefficient written with 15 significant digits in fixed
// notation and cut after the third decimal; nothing when the value is not in
// 0 <= value < 10.
std::optional<std::string> CoefficientDigits(double value);

}  // namespace rzk
