/*
 * TReplyRouter answers the dispatch's ReplyContext calls in two ways: shared-state reads and sends
 * go straight to the DeviceLink, and each parsed reply goes to the one window interface in Targets
 * that owns it. The Route helper calls a handler only through a non-null pointer, so targets can
 * be attached in any order through Attached(). ParseSensorChannelReply is the only method that
 * also changes device state.
 */
#include "link/reply_router.h"

#include "link/device_link.h"
#include "protocol/sensor_unit.h"

namespace rzk {

namespace {
// Calls the target's handler when the target is attached.
template <typename Target, typename... Args, typename... Given>
void Route(Target* target, void (Target::*handler)(Args...), Given&&... args)
{
    // A null pointer means the window is not attached yet; the call is dropped without error and
    // the arguments are forwarded unchanged.
    if (target)
        (target->*handler)(std::forward<Given>(args)...);
}
}  // namespace

int TReplyRouter::ActiveWindow() const
{
    // Read from the link on every call; the router keeps no copy, so it always sees the current
    // value.
    return link_.Shared().activeWindow;
}

int TReplyRouter::DecimalPoint() const
{
    return link_.Shared().decimalPoint;
}

void TReplyRouter::SendCommand(const std::string& text)
{
    link_.SendCommand(text);
}

void TReplyRouter::SendNextInitialRequest()
{
    link_.SendNextInitialRequest();
}

void TReplyRouter::AddLog(const std::string& text, LogKind kind)
{
    Route(targets_.log, &LogTarget::AddLog, text, kind);
}

void TReplyRouter::AddDeviceLog(const std::string& bytes, LogKind kind)
{
    Route(targets_.log, &LogTarget::AddDeviceLog, bytes, kind);
}

void TReplyRouter::SetOperatingMode(int index)
{
    // The index is passed on unchanged; the mode box interprets it.
    Route(targets_.mode, &ModeReplies::SetOperatingMode, index);
}

void TReplyRouter::ParsePhones(const std::string& frame)
{
    Route(targets_.phones, &PhoneReplies::ParsePhones, frame);
}

void TReplyRouter::SendNextPhone()
{
    Route(targets_.phones, &PhoneReplies::SendNextPhone);
}

void TReplyRouter::ParseDeviceTable(const std::string& frame)
{
    Route(targets_.deviceTable, &DeviceTableReplies::ParseDeviceTable, frame);
}

void TReplyRouter::DeviceTableWritten()
{
    Route(targets_.deviceTable, &DeviceTableReplies::DeviceTableWritten);
}

void TReplyRouter::ParseFtpBlock(const std::string& frame)
{
    Route(targets_.ftp, &FtpReplies::ParseFtpBlock, frame);
}

void TReplyRouter::ParseTransferModes(const std::string& frame)
{
    Route(targets_.ftp, &FtpReplies::ParseTransferModes, frame);
}

void TReplyRouter::ParseWaterBlock(const std::string& frame)
{
    Route(targets_.water, &WaterReplies::ParseWaterBlock, frame);
}

void TReplyRouter::ParseDrainageBlock(const std::string& frame)
{
    Route(targets_.drainage, &DrainageReplies::ParseDrainageBlock, frame);
}

void TReplyRouter::ParseOptionsBlock(const std::string& frame)
{
    Route(targets_.options, &OptionsReplies::ParseOptionsBlock, frame);
}

void TReplyRouter::ParseAllowedCommands(const std::string& frame)
{
    Route(targets_.allowedCommands, &AllowedCommandsReplies::ParseAllowedCommands, frame);
}

void TReplyRouter::ParseStatusReply(const std::string& frame)
{
    Route(targets_.testWindow, &TestWindowReplies::ParseStatusReply, frame);
}

void TReplyRouter::ParseKeyReply(const std::string& frame)
{
    Route(targets_.testWindow, &TestWindowReplies::ParseKeyReply, frame);
}

void TReplyRouter::ParseSensorChannelReply(const std::string& text)
{
    // The test window, if attached, gets the raw text first; the decimal-point update below runs
    // even when no test window is attached.
    Route(targets_.testWindow, &TestWindowReplies::ParseSensorChannelReply, text);
    // Channel 1's upper limit places the decimal point of the level edits in
    // the settings windows: taken here too, so that it is set before the test
    // window has ever been opened (the window's pages take it the same way).
    const SensorChannelReply reply = rzk::ParseSensorChannelReply(text);
    // Only an analogue, well-formed reply with a unit for channel 1 is used. If
    // DecimalPointFromUpper gives no value, the previous decimal point stays.
    if (!reply.discrete && !reply.badText && reply.unit && reply.channel == 1)
        if (const auto point = DecimalPointFromUpper(reply.values[0]))
            link_.Device().SetDecimalPoint(*point);
}

void TReplyRouter::ParseCalibrationReply(const std::string& text)
{
    // Forwarded only; calibration replies never touch the decimal point.
    Route(targets_.testWindow, &TestWindowReplies::ParseCalibrationReply, text);
}

}  // namespace rzk
