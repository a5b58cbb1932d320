/*
 * Implements the ReplyContext that the fuzz targets drive. Each Parse method counts the reply in
 * parsed, runs the protocol parser for that reply and FUZZ_CHECKs its result. SendCommand accepts
 * only a fixed set of commands, and counts each one in commandsSent. The shared settings carry
 * state between calls: SendNextInitialRequest makes the main window active, and a channel 1 sensor
 * reply sets decimalPoint. The water and drainage checks then build their level masks from that
 * decimal point, so an earlier sensor reply changes what later checks compute.
 */
#include "window_context.h"

#include <cmath>

#include "fuzz_support.h"
#include "protocol/allowed_commands.h"
#include "protocol/bytes.h"
#include "protocol/clock.h"
#include "protocol/convert.h"
#include "protocol/device_table.h"
#include "protocol/drainage_block.h"
#include "protocol/frame.h"
#include "protocol/ftp_block.h"
#include "protocol/options_block.h"
#include "protocol/phones.h"
#include "protocol/receive.h"
#include "protocol/sensor_unit.h"
#include "protocol/status_reply.h"
#include "protocol/water_block.h"

namespace rzk::fuzz {

namespace {

// Counts the '9' characters before the first ';', or in the whole mask when there is none, because
// substr(0, npos) keeps everything; e.g. "999.9;1" gives 4.
int PlacesOfLevelMask(const std::string& mask)
{
    int places = 0;
    for (const char c : mask.substr(0, mask.find(';')))
        places += c == '9' ? 1 : 0;
    return places;
}

}  // namespace

void WindowContext::AddLog(const std::string& text, LogKind)
{
    // Only requires non-empty text; the log kind is ignored.
    FUZZ_CHECK(!text.empty());
}

void WindowContext::AddDeviceLog(const std::string&, LogKind) {}

void WindowContext::SendCommand(const std::string& text)
{
    // Counted before any check, for every command that reaches here.
    ++commandsSent;
    // Only what the dispatch and the initial reads send: the handshake, the
    // initial requests, a clock setting from the fixed clock, the channel 1
    // read of the sensor unit.
    if (text == kProbeAnswer || text == "!RZSV" || text == "!RZSr" || text == "!RZSf" || text == "!RZSc")
        return;
    // Clock commands must equal the prefix plus ClockText for the current Clock::Now(): "!RZCD"
    // with false, "!RZSt" with true.
    if (text.starts_with("!RZCD")) {
        FUZZ_CHECK_MSG(text == "!RZCD" + ClockText(false, Clock::Now()), Show(text));
        return;
    }
    if (text.starts_with("!RZSt")) {
        FUZZ_CHECK_MSG(text == "!RZSt" + ClockText(true, Clock::Now()), Show(text));
        return;
    }
    // Anything not matched above must be exactly the channel 1 read "#MRN000u1" as
    // NestSensorCommand wraps it.
    FUZZ_CHECK_MSG(text == NestSensorCommand("#MRN000u1"), Show(text));
}

void WindowContext::SendNextInitialRequest()
{
    shared.activeWindow = kMainWindow;
    const int value = initialRequestCounter;
    // The value sent is the counter before it grows, so requests go 0, 1, 2 and so on; once the
    // counter reaches 1000 every later call sends InitialRequest(1000).
    if (initialRequestCounter < 1000)
        ++initialRequestCounter;
    SendCommand(InitialRequest(value));
}

void WindowContext::SetOperatingMode(int index)
{
    // One character converted: a digit.
    FUZZ_CHECK(index >= 0 && index <= 9);
}

void WindowContext::ParsePhones(const std::string& frame)
{
    ++parsed;
    const PhoneLines lines = SplitPhoneReply(frame);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Empty slots of the split reply are skipped.
        if (!lines[i])
            continue;
        const std::string& line = *lines[i];
        FUZZ_CHECK(line.find('\r') == std::string::npos);
        const std::string digits = PhoneDigits(line);
        FUZZ_CHECK(digits.size() <= kPhoneDigits);
        // The digits must be exactly what SubStr takes from index 2, up to 10 characters.
        FUZZ_CHECK(digits == SubStr(line, 2, 10));
        // Only the first two lines carry rights: voice reads index 11 and alarm reads index 12,
        // each true only when the line is long enough and that character is '1'.
        if (i < 2) {
            FUZZ_CHECK(PhoneVoiceRight(line) == (line.size() >= 12 && line[11] == '1'));
            FUZZ_CHECK(PhoneAlarmRight(line) == (line.size() >= 13 && line[12] == '1'));
        }
    }
}

void WindowContext::ParseDeviceTable(const std::string& frame)
{
    ++parsed;
    const std::vector<DeviceRecord> records = ParseDeviceTableReply(frame);
    FUZZ_CHECK(records.size() <= static_cast<std::size_t>(kMaxDevices));
    for (const DeviceRecord& record : records) {
        FUZZ_CHECK(record.number.size() == 3);
        const int type = DeviceTypeIndex(record.type);
        const int speed = BusSpeedIndex(record.speed);
        // An index of -1 is accepted for a type or speed the tables do not know.
        FUZZ_CHECK(type >= -1 && type < kDeviceTypeCount);
        FUZZ_CHECK(speed >= -1 && speed < static_cast<int>(kBusSpeeds.size()));
    }
    // What the table writes back is what it read.
    FUZZ_CHECK(ParseDeviceTableReply(DeviceTableWriteCommand(records) + "00") == records);
}

void WindowContext::ParseFtpBlock(const std::string& frame)
{
    ++parsed;
    const FtpTexts t = ParseFtpReply(frame);
    // Absent fields pass; a present field must hold no carriage return.
    for (const auto* v : {&t.enable, &t.period, &t.name, &t.folder, &t.host, &t.port, &t.profile, &t.user, &t.pass})
        FUZZ_CHECK(!*v || (*v)->find('\r') == std::string::npos);
    if (t.enable)
        StrToInt(*t.enable);  // the window converts it before anything else
}

void WindowContext::ParseTransferModes(const std::string& frame)
{
    ++parsed;
    const std::vector<int> digits = TransferModeDigits(frame);
    // At most four digits, each 0..9.
    FUZZ_CHECK(digits.size() <= 4);
    for (const int d : digits)
        FUZZ_CHECK(d >= 0 && d <= 9);
}

void WindowContext::ParseWaterBlock(const std::string& frame)
{
    ++parsed;
    const BlockReply<WaterTexts> reply = ParseWaterReply(frame);
    // A reply with no field must leave every text at its default.
    if (!reply.anyField)
        FUZZ_CHECK(reply.texts == WaterTexts{});
    // Stops only when there is no field and the frame has 'F' at index 5; otherwise the checks
    // below run, on default texts if need be.
    if (!reply.anyField && CharAt(frame, 5) == 'F')
        return;
    const WaterTexts& t = reply.texts;
    FUZZ_CHECK(t.sms1.size() <= 1 && t.sms2.size() <= 1);
    const std::optional<int> pumps = PumpCount(t);
    FUZZ_CHECK(!pumps || *pumps == 0 || *pumps == 1);
    // The well column's mask must give 3 or 4 places for whatever decimal point the last channel 1
    // reply set.
    const int places = PlacesOfLevelMask(LevelEditMask(shared.decimalPoint, LevelColumn::Well));
    FUZZ_CHECK(places >= 3 && places <= 4);
    for (const std::string& level : t.levels)
        FUZZ_CHECK(level.find(';') == std::string::npos && level.find('\r') == std::string::npos);
}

void WindowContext::ParseDrainageBlock(const std::string& frame)
{
    ++parsed;
    const BlockReply<DrainageTexts> reply = ParseDrainageReply(frame);
    // Unlike the water block, a reply with no field always ends here.
    if (!reply.anyField) {
        FUZZ_CHECK(reply.texts == DrainageTexts{});
        return;
    }
    const DrainageTexts& t = reply.texts;
    const int places = PlacesOfLevelMask(LevelEditMask(shared.decimalPoint, LevelColumn::Drainage));
    FUZZ_CHECK(places >= 3 && places <= 4);
    for (const std::string& row : t.levels) {
        // A row that converts must have contained ';', and the first part it yields holds none.
        if (const auto levels = LevelRowFromWire(row)) {
            FUZZ_CHECK(row.find(';') != std::string::npos);
            FUZZ_CHECK(levels->first.find(';') == std::string::npos);
        }
    }
    // The results are unused; the conversions run as the window's apply step runs them.
    LevelFromWire(t.lowEmerg);
    LevelFromWire(t.hiEmerg);
    // Finding recipients implies the sms text contains ';'.
    if (const auto recipients = SmsRecipients(t))
        FUZZ_CHECK(t.sms.find(';') != std::string::npos);
}

void WindowContext::ParseOptionsBlock(const std::string& frame)
{
    ++parsed;
    const BlockReply<OptionsTexts> reply = ParseOptionsReply(frame);
    if (!reply.anyField) {
        FUZZ_CHECK(reply.texts == OptionsTexts{});
        return;
    }
    // The window indexes six wells and seven inputs once nothing is unusable.
    const OptionsTexts& t = reply.texts;
    // The two branches check both directions: the unusable field is empty exactly when six wells
    // and seven inputs are present.
    if (UnusableField(t).empty())
        FUZZ_CHECK(t.autoWells.size() >= 6 && t.discreteActive.size() >= 7);
    else
        FUZZ_CHECK(t.autoWells.size() < 6 || t.discreteActive.size() < 7);
}

void WindowContext::ParseAllowedCommands(const std::string& frame)
{
    ++parsed;
    const std::optional<std::string> line = AllowedCommandsLine(frame);
    // A line exists exactly when the frame has at least 5 characters, and then it is the frame
    // without its last two characters.
    FUZZ_CHECK(line.has_value() == (frame.size() >= 5));
    if (!line)
        return;
    FUZZ_CHECK(*line == frame.substr(0, frame.size() - 2));
    const std::string write = AllowedCommandsWrite(*line);
    // Writing back keeps the line's length.
    FUZZ_CHECK(write.size() == line->size());
}

void WindowContext::ParseStatusReply(const std::string& frame)
{
    ++parsed;
    const StatusReply reply = rzk::ParseStatusReply(frame);
    if (reply.signal)
        FUZZ_CHECK(*reply.signal >= 0 && *reply.signal <= 31);
    if (reply.clock)
        FUZZ_CHECK(reply.clock->size() == 17);  // dd.mm.yy HH:MM:SS, each field two characters
    if (reply.sensor) {
        for (const AnalogReading& reading : reply.sensor->analog) {
            FUZZ_CHECK(reading.current == kNoValue || std::isfinite(reading.current));
            // A sensor error means every analog reading must be kNoValue.
            if (!reply.sensor->error.empty())
                FUZZ_CHECK(reading.current == kNoValue);
        }
    }
}

void WindowContext::ParseKeyReply(const std::string& frame)
{
    ++parsed;
    const std::optional<KeyReply> reply = rzk::ParseKeyReply(frame);
    // A parsed key is 1 or 2.
    if (reply)
        FUZZ_CHECK(reply->key == 1 || reply->key == 2);
}

void WindowContext::ParseSensorChannelReply(const std::string& text)
{
    ++parsed;
    // Input is empty or starts with '~'.
    FUZZ_CHECK(text.empty() || text.front() == '~');
    const SensorChannelReply reply = rzk::ParseSensorChannelReply(text);
    // Discrete replies get no further checks.
    if (reply.discrete)
        return;
    if (reply.channel)
        FUZZ_CHECK(*reply.channel >= 0 && *reply.channel <= 9);
    if (reply.type)
        FUZZ_CHECK(*reply.type >= 0 && *reply.type <= 9);
    if (reply.unit)
        FUZZ_CHECK(*reply.unit >= 0 && *reply.unit <= 99);
    if (reply.badText)
        throw EConvertError(*reply.badText);  // the page stops here
    if (!reply.unit)
        return;  // cut short before its values: the page stops here too
    // Having a unit implies that channel and type were read.
    FUZZ_CHECK(reply.channel && reply.type);
    for (const std::string& value : reply.values)
        FUZZ_CHECK(value.empty() || value.size() == 5);  // whole or left out
    // Only channel 1 updates shared.decimalPoint, from its first value, and only when that value
    // gives a position 0..4.
    if (*reply.channel == 1) {
        if (const auto point = DecimalPointFromUpper(reply.values[0])) {
            FUZZ_CHECK(*point >= 0 && *point <= 4);
            shared.decimalPoint = *point;
        }
    }
    for (const std::string& value : reply.values) {
        FUZZ_CHECK(value.size() <= 5);
        // LimitForEdit keeps each value's length.
        FUZZ_CHECK(LimitForEdit(value).size() == value.size());
    }
    double upper = 0;
    // An upper value that converts must be finite and must come from a full five-character field.
    if (TrySensorValue(reply.values[0], upper))
        FUZZ_CHECK(std::isfinite(upper) && reply.values[0].size() == 5);
}

void WindowContext::ParseCalibrationReply(const std::string& text)
{
    ++parsed;
    FUZZ_CHECK(text.empty() || text.front() == '~');
    // At most six entries.
    FUZZ_CHECK(rzk::ParseCalibrationReply(text).size() <= 6);
}

}  // namespace rzk::fuzz
