/*
 * HandleReply routes each frame: sensor frames ("$~") go to HandleSensorReply, and others go by
 * the letter at body position 5. Several handlers branch again on the active window. Handlers read
 * fields only through CharAt, SubStr and the converters, and act through ReplyContext by logging,
 * sending commands, parsing blocks or asking for the next initial request. That request chains the
 * main window's reads after "V", "r" and "f". A non-numeric field throws EConvertError out of
 * HandleReply, and the rest of that handler does not run.
 */
#include "protocol/dispatch.h"

#include <cstdlib>
#include <string_view>

#include "protocol/bytes.h"
#include "protocol/clock.h"
#include "protocol/convert.h"
#include "protocol/frame.h"
#include "protocol/sensor_unit.h"

namespace rzk {

namespace {

// A one-digit field: the single character at pos, converted.
int DigitAt(std::string_view body, long long pos)
{
    // A missing position gives an empty field, which StrToInt rejects.
    return StrToInt(SubStr(body, pos, 1));
}

// A two-character field: both characters must be present and form a number.
int TwoDigitsAt(std::string_view body, long long pos)
{
    const std::string field = SubStr(body, pos, 2);
    // SubStr shortens at the end, so a cut field would otherwise convert as one digit. This makes
    // it throw instead.
    if (field.size() != 2)
        throw EConvertError(field);
    return StrToInt(field);
}

// A settings write the device refused: "N" right after the code letter. An
// accepted answer has the block's "<", a mode digit or nothing there.
bool Refused(const std::string& frame)
{
    // Body position 6 is the character right after the reply letter.
    return CharAt(Body(frame), 6) == 'N';
}

void HandleVersion(const std::string& frame, ReplyContext& ctx)
{
    ctx.AddLog("Версия", LogKind::Info);
    ctx.AddDeviceLog(VersionText(frame), LogKind::Info);
    ctx.SendNextInitialRequest();
}

void CheckDeviceClock(const std::string& frame, ReplyContext& ctx)
{
    const std::string_view body = Body(frame);
    // The device's hour is at body positions 8-9 and its minute at 10-11.
    const int deviceHour = TwoDigitsAt(body, 8);
    const int deviceMinute = TwoDigitsAt(body, 10);
    const LocalTime now = Clock::Now();
    // The same hour with minutes within one passes. Device 12:59 against PC 13:00 differs in hour,
    // so a correction is sent.
    if (deviceHour == now.hour && std::abs(deviceMinute - now.minute) <= 1)
        return;
    // A 'C' just before the letter selects the full date and time (twelve digits). Otherwise only
    // the time is sent (six digits).
    if (CharAt(body, 4) == 'C')
        ctx.SendCommand("!RZCD" + ClockText(false, now));
    else
        ctx.SendCommand("!RZSt" + ClockText(true, now));
}

void HandleSettingsRead(const std::string& frame, ReplyContext& ctx)
{
    switch (ctx.ActiveWindow()) {
    case kMainWindow:
        ctx.ParsePhones(frame);
        // Only the main window continues the initial request chain after a settings read.
        ctx.SendNextInitialRequest();
        break;
    case kFtpWindow:
        ctx.ParseFtpBlock(frame);
        break;
    case kWellWindow:
        ctx.ParseWaterBlock(frame);
        break;
    case kDrainageWindow:
        ctx.ParseDrainageBlock(frame);
        break;
    case kSixWellWindow:
        ctx.ParseOptionsBlock(frame);
        break;
    default:
        break;
    }
}

void HandleSettingsWrite(const std::string& frame, ReplyContext& ctx)
{
    const int window = ctx.ActiveWindow();
    switch (window) {
    case kMainWindow:
        // The main window's write reply is not checked for refusal: the next phone is sent.
        ctx.SendNextPhone();
        return;
    case kFtpWindow:
    case kWellWindow:
    case kDrainageWindow:
    case kSixWellWindow:
        break;
    default:
        return;
    }
    // Refusal is checked before parsing, so the window's block is not parsed from a refused reply.
    if (Refused(frame)) {
        ctx.AddLog("Ошибка записи", LogKind::Error);
        return;
    }
    if (window == kFtpWindow) {
        ctx.ParseFtpBlock(frame);
        ctx.AddLog("Параметры ФТП сервера установлены", LogKind::Info);
    } else if (window == kWellWindow) {
        ctx.ParseWaterBlock(frame);
        ctx.AddLog("Уставки для системы управления скважинами установлены", LogKind::Info);
    } else if (window == kDrainageWindow) {
        ctx.ParseDrainageBlock(frame);
        ctx.AddLog("Уставки для системы управления дренажными насосами установлены", LogKind::Info);
    } else {
        // The six-well window parses the options block but logs the well window's message.
        ctx.ParseOptionsBlock(frame);
        ctx.AddLog("Уставки для системы управления скважинами установлены", LogKind::Info);
    }
}

void HandleMode(const std::string& frame, ReplyContext& ctx, bool written)
{
    switch (ctx.ActiveWindow()) {
    case kMainWindow:
        // This throws when the mode digit is missing, before the log or the next request.
        ctx.SetOperatingMode(DigitAt(Body(frame), 6));
        if (written)
            ctx.AddLog("Режим работы установлен", LogKind::MainConfirm);
        else
            ctx.SendNextInitialRequest();
        break;
    case kFtpWindow:
        // Only a written reply is checked for refusal. A read reply is always parsed.
        if (written && Refused(frame)) {
            ctx.AddLog("Ошибка записи", LogKind::Error);
            break;
        }
        ctx.ParseTransferModes(frame);
        if (written)
            ctx.AddLog("Режимы передачи изменений установлены", LogKind::Info);
        break;
    default:
        break;
    }
}

}  // namespace

void HandleReply(const std::string& frame, ReplyContext& ctx)
{
    // Frame position 2 is the '~' of "$~".
    if (CharAt(frame, 2) == '~') {
        HandleSensorReply(frame, ctx);
        return;
    }
    // For "$RZSV..." body position 5 is 'V'.
    switch (CharAt(Body(frame), 5)) {
    case 'V':
        HandleVersion(frame, ctx);
        break;
    case 'r':
        HandleMode(frame, ctx, false);
        break;
    case 'R':
        HandleMode(frame, ctx, true);
        break;
    case 'f':
        HandleSettingsRead(frame, ctx);
        break;
    case 'F':
        HandleSettingsWrite(frame, ctx);
        break;
    case 'c':
        ctx.ParseDeviceTable(frame);
        // A negative decimal point means none is known yet, so the sensor unit is asked through a
        // nested read.
        if (ctx.DecimalPoint() < 0)
            ctx.SendCommand(NestSensorCommand("#MRN000u1"));
        break;
    case 'C':
        ctx.AddLog("Конфигурация установлена", LogKind::MainConfirm);
        ctx.DeviceTableWritten();
        break;
    case 'D':
        ctx.AddLog("Дата и время установлены", LogKind::MainConfirm);
        break;
    case 'T':
        ctx.ParseStatusReply(frame);
        CheckDeviceClock(frame, ctx);
        break;
    case 'W':
        ctx.ParseKeyReply(frame);
        break;
    case 'u':
        ctx.ParseAllowedCommands(frame);
        break;
    case 'U':
        ctx.AddLog("Список разрешённых команд для номеров учтановлен", LogKind::MainConfirm);
        // The echoed list is parsed exactly as a read reply.
        ctx.ParseAllowedCommands(frame);
        break;
    case 'Z':
        ctx.AddLog("Несуществующая или запрещённая команда", LogKind::Error);
        break;
    case 'K':
        ctx.AddLog("Несовпадение контрольной суммы", LogKind::Error);
        break;
    default:
        break;
    }
}

void HandleSensorReply(const std::string& frame, ReplyContext& ctx)
{
    const std::string_view body = Body(frame);
    // Only a frame shorter than six characters is tested for a failure message. If the message is
    // empty, parsing goes on below.
    if (frame.size() < 6) {
        // The letter is read from the body: a frame of "$~" and its checksum
        // has no letter.
        if (const std::string message = SensorFailureMessage(CharAt(body, 3)); !message.empty()) {
            ctx.AddLog(message, LogKind::Error);
            return;
        }
    }
    // The parsers read the answer's fields by position, so they get the body
    // only: a field cut short must not be filled up with checksum digits.
    const std::size_t tilde = body.find('~');
    // The text starts at the body's first '~', and is empty when there is none.
    const std::string text = tilde == std::string_view::npos ? std::string() : std::string(body.substr(tilde));
    // These tests look for each letter anywhere in the body, not at one position, so one frame can
    // run several parsers.
    if (Contains(body, "u"))
        ctx.ParseSensorChannelReply(text);
    if (Contains(body, "U")) {
        ctx.ParseSensorChannelReply(text);
        ctx.AddLog("Уставки для МЕРАН записаны", LogKind::Info);
    }
    if (Contains(body, "d"))
        ctx.ParseCalibrationReply(text);
    // The write reply "D" goes to the same parser as "d" and logs nothing.
    if (Contains(body, "D"))
        ctx.ParseCalibrationReply(text);
}

}  // namespace rzk
