/*
 * Builds and parses the sensor-unit commands that travel nested inside device frames, and checks
 * the numbers typed for them. Limit values move between an edit form with "+" and a five-character
 * wire form with "0" in the sign place. TrySensorValue is the common test of that wire form.
 * Replies are read by 1-based position, and fields that are cut short are left empty instead of
 * being reported. Calibration scales the old coefficient by where the current lies between the
 * limits and renders the result as four digits.
 */
#include "protocol/sensor_unit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "protocol/analog_channels.h"
#include "protocol/bytes.h"
#include "protocol/frame.h"
#include "protocol/tagged_block.h"

namespace rzk {

namespace {

constexpr const char* kPrefix = "#MRN000";

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits with at most one ".", exactly `length` characters.
bool IsDigitsWithPoint(std::string_view text, std::size_t length)
{
    if (text.size() != length)
        return false;
    int points = 0;
    for (const char c : text) {
        if (c == '.')
            ++points;
        else if (!IsDigit(c))
            return false;
    }
    // A second point fails even when every other character is a digit: "1.2.3" with length 5 gives
    // false.
    return points <= 1;
}

std::optional<int> Digits(std::string_view text)
{
    // Empty text or any non-digit gives nothing; "07" gives 7.
    if (text.empty())
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// count characters from 1-based position pos when the text holds all of
// them; empty when it ends before the last.
std::string WholeField(std::string_view text, long long pos, long long count)
{
    std::string field = SubStr(text, pos, count);
    if (field.size() != static_cast<std::size_t>(count))
        field.clear();
    return field;
}

CalibrationResult Refused(CalibrationCheck check)
{
    return {check, 0, {}};
}

}  // namespace

std::string FrameSensorCommand(std::string_view inner)
{
    return NestSensorCommand(inner);
}

std::string SensorReadCommand(int channel)
{
    return kPrefix + std::string("u") + std::to_string(channel);
}

std::string SensorChannelWriteCommand(int channel, int type, std::string_view unit,
                                      const std::array<std::string, 4>& values)
{
    // Channel and type are written as plain decimal text. The reply parse reads them back as one
    // character each, then two for the unit and five per value.
    std::string command = kPrefix + std::string("U") + std::to_string(channel) + std::to_string(type);
    command += unit;
    for (const auto& value : values)
        command += value;
    return command;
}

std::string DiscreteWriteCommand(const std::array<int, 5>& sense)
{
    std::string command = kPrefix + std::string("U9");
    // Any non-zero entry writes "1": {1,0,2,0,0} gives "U9" + "10100" + "000".
    for (const int s : sense)
        command += s ? '1' : '0';
    return command + "000";
}

std::string CalibrationReadCommand(int channel)
{
    return kPrefix + std::string("d") + std::to_string(channel);
}

std::string CalibrationWriteCommand(int channel, std::string_view coefficient)
{
    return kPrefix + std::string("D") + std::to_string(channel) + std::string(coefficient);
}

std::string UnitCode(int index)
{
    // A negative index gives "19". Indexes 0-9 are padded to two digits ("03"), and larger ones
    // stay as they are ("12").
    if (index < 0)
        return "19";
    const std::string digits = std::to_string(index);
    return digits.size() == 1 ? "0" + digits : digits;
}

bool TrySensorNumber(std::string_view text, double& value)
{
    std::size_t i = 0;
    // One leading sign is allowed. The rest must be digits with at most one point and at least one
    // digit: "+.5" passes, while "-." and "1.2.3" fail.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && points == 0)
            ++points;
        else
            return false;
    }
    if (digits == 0)
        return false;
    // strtod runs only after the shape check, so it reads the whole text: "+.5" gives 0.5.
    value = std::strtod(std::string(text).c_str(), nullptr);
    return true;
}

LimitValues CheckLimitValues(const std::array<std::string, 4>& texts)
{
    LimitValues result;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        if (text.size() != 5)
            return {LimitCheck::Length, {}};
        if (text[0] != '-' && text[0] != '+')
            return {LimitCheck::Sign, {}};
        if (!Contains(text, "."))
            return {LimitCheck::NoPoint, {}};
        // A leading "+" becomes "0" so that the sign place holds a digit on the wire: "+12.5"
        // gives "012.5", and "-12.5" stays as it is.
        result.wire[i] = text[0] == '+' ? "0" + text.substr(1) : text;
    }
    // Every point must sit where the first value's point is: "012.5" and "-1.25" differ.
    const std::size_t point = result.wire[0].find('.');
    for (const auto& value : result.wire)
        if (value.find('.') != point)
            return {LimitCheck::PointPlace, {}};
    // Sent as it is, so each must be a whole wire value: a second sign after
    // the sign place ("--9.0") is no digit.
    for (const auto& value : result.wire) {
        double number = 0;
        if (!TrySensorValue(value, number))
            return {LimitCheck::Number, {}};
    }
    return result;
}

std::string LimitForEdit(std::string_view wire)
{
    std::string shown(wire);
    if (!shown.empty() && shown[0] == '0')
        shown[0] = '+';
    return shown;
}

bool TrySensorValue(std::string_view wire, double& value)
{
    // Five characters: the sign place ("0" or "-") followed by four characters of digits with at
    // most one point. "-.123" passes as -0.123.
    if (wire.size() != 5 || (wire[0] != '0' && wire[0] != '-') || !IsDigitsWithPoint(wire.substr(1), 4))
        return false;
    return TrySensorNumber(wire, value);
}

std::optional<int> DecimalPointFromUpper(std::string_view wire)
{
    double value = 0;
    if (!TrySensorValue(wire, value))
        return std::nullopt;
    return DecimalPointOf(wire);
}

SensorChannelReply ParseSensorChannelReply(std::string_view text)
{
    SensorChannelReply reply;
    // A "9" at position 6 marks the discrete-input reply, matching the "U9" write; positions 7-11
    // hold the five senses.
    if (CharAt(text, 6) == '9') {
        reply.discrete = true;
        for (int k = 1; k <= 5; ++k) {
            const std::string sense = WholeField(text, 6 + k, 1);
            // A missing sense character leaves that entry as it was, and any character other than
            // "0" reads as active.
            if (!sense.empty())
                reply.active[static_cast<std::size_t>(k - 1)] = sense != "0";
        }
        return reply;
    }
    // Reads one fixed-width numeric field. A short text stops the parse quietly, while a non-digit
    // part is kept in badText and also stops it.
    const auto field = [&](long long pos, long long count, std::optional<int>& out) {
        const std::string part = SubStr(text, pos, count);
        if (part.size() != static_cast<std::size_t>(count))
            return false;  // cut short: not read, and no error either
        out = Digits(part);
        if (!out)
            reply.badText = part;
        return out.has_value();
    };
    if (!field(6, 1, reply.channel) || !field(7, 1, reply.type) || !field(8, 2, reply.unit))
        return reply;
    for (std::size_t i = 0; i < reply.values.size(); ++i)
        reply.values[i] = WholeField(text, 10 + 5 * static_cast<long long>(i), 5);
    return reply;
}

std::string ParseCalibrationReply(std::string_view text)
{
    return WholeField(text, 7, 6);
}

std::optional<std::string> CoefficientDigits(double value)
{
    // The negated test also refuses NaN, which fails every comparison.
    if (!(value >= 0 && value < 10))
        return std::nullopt;
    if (value == 0)
        value = 0;  // no "-0"
    // Fifteen significant digits in fixed notation: the decimals left after
    // the digits before the point (or after the zeros behind it).
    int decimals = 14;
    if (value > 0)
        decimals = 14 - static_cast<int>(std::floor(std::log10(value)));
    // Far below the third decimal the digits are zeros whatever their number.
    decimals = std::min(decimals, 24);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    const std::string text = buffer;
    const std::size_t point = text.find('.');
    // Rounding to fifteen digits can carry into a second whole digit (9.99...).
    if (point != 1)
        return std::nullopt;
    // Keeps the first digit and three decimals without the point: "3.70000…" gives "3700". Digits
    // past the third decimal are cut off, not rounded.
    return text.substr(0, 1) + text.substr(point + 1, 3);  // at least 14 decimals were written
}

CalibrationResult CalculateCalibration(const CalibrationInput& input)
{
    double old = 0;
    if (!TrySensorNumber(input.oldCoefficient, old))
        return Refused(CalibrationCheck::NoCoefficient);
    if (input.current == kNoValue)
        return Refused(CalibrationCheck::NoCurrent);
    if (input.upper == kNoValue || input.lower == kNoValue)
        return Refused(CalibrationCheck::NoLimits);
    if (input.upper == input.lower)
        return Refused(CalibrationCheck::EqualLimits);
    if (input.sensorType != 1 && input.sensorType != 2)
        return Refused(input.sensorType == 0 ? CalibrationCheck::SensorOff : CalibrationCheck::NoType);
    // f is where the current lies between the limits: lower 0, upper 10 and current 5 give 0.5.
    const double f = (input.current - input.lower) / (input.upper - input.lower);
    // Type 1 scales by 2f, so f 0.5 keeps the coefficient. Type 2 maps f onto 4-20 and divides by
    // 12, so f 0.5 gives (8+4)/12 = 1, also unchanged.
    const double value = input.sensorType == 1 ? 2 * f * old : (16 * f + 4) / 12 * old;
    const auto digits = CoefficientDigits(value);
    if (!digits)
        return {CalibrationCheck::OutOfRange, value, {}};
    return {CalibrationCheck::Ok, value, *digits};
}

std::optional<std::string_view> SensorFailure(char letter)
{
    switch (letter) {
    case 'B':
        return "опрос устройства заблокирован";
    case 'N':
        return "устройство отсутствует";
    case 'S':
        return "ошибка связи";
    case 'Z':
        return "несуществующая или запрещённая команда";
    default:
        return std::nullopt;
    }
}

std::string SensorFailureMessage(char letter)
{
    const auto phrase = SensorFailure(letter);
    if (!phrase)
        return {};
    std::string text(*phrase);
    // Every phrase begins with a small Cyrillic letter, two bytes in UTF-8:
    // "а"-"п" are D0 B0-BF (capitals D0 90-9F), "р"-"я" are D1 80-8F
    // (capitals D0 A0-AF).
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if (byte(0) == 0xD0 && byte(1) >= 0xB0) {
        // A small "а"-"п" moves down by 0x20 within D0: B0 becomes 90.
        text[1] = static_cast<char>(byte(1) - 0x20);
    } else if (byte(0) == 0xD1 && byte(1) >= 0x80 && byte(1) <= 0x8F) {
        // A small "р"-"я" moves from D1 80-8F to D0 A0-AF: the first byte becomes D0 and the
        // second gains 0x20.
        text[0] = static_cast<char>(0xD0);
        text[1] = static_cast<char>(byte(1) + 0x20);
    }
    return text;
}

}  // namespace rzk
