#pragma once
// Reply dispatch: every frame that passed its checksum test is routed by its
// code letter to the handler that owns it. The routing rules live here, as
// plain C++; the program's reply router implements ReplyContext and hands
// each call to the window that owns it.
#include <string>

namespace rzk {

// What a log line reports; the main window maps each kind to its colour in one
// place (error red, main-window confirmation green, information blue).
enum class LogKind { Error, MainConfirm, Info };

// Active settings window numbers: which window receives the shared settings
// replies ("f", "F", "r", "R").
enum WindowNumber : int {
    kMainWindow = 0,
    kFtpWindow = 1,
    kWellWindow = 2,
    kDrainageWindow = 3,
    kSixWellWindow = 4,
};

class ReplyContext {
public:
    virtual ~ReplyContext() = default;

    // Shared state read by the dispatcher.
    virtual int ActiveWindow() const = 0;
    virtual int DecimalPoint() const = 0;

    // Main window services. AddLog takes the program's own fixed texts
    // (UTF-8, as written in the source); AddDeviceLog takes text that came
    // from the device (Windows-1251 bytes, decoded by the main window).
    virtual void AddLog(const std::string& text, LogKind kind) = 0;
    virtual void AddDeviceLog(const std::string& bytes, LogKind kind) = 0;
    virtual void SendCommand(const std::string& text) = 0;
    virtual void SendNextInitialRequest() = 0;
    virtual void SetOperatingMode(int index) = 0;  // the mode box: item index, out of range = none
    virtual void ParsePhones(const std::string& frame) = 0;
    virtual void SendNextPhone() = 0;
    virtual void ParseDeviceTable(const std::string& frame) = 0;
    // The device confirmed a table write ("C"): what was sent is now its table.
    virtual void DeviceTableWritten() = 0;

    // Settings windows. Each receives the whole frame text.
    virtual void ParseFtpBlock(const std::string& frame) = 0;
    virtual void ParseTransferModes(const std::string& frame) = 0;
    virtual void ParseWaterBlock(const std::string& frame) = 0;
    virtual void ParseDrainageBlock(const std::string& frame) = 0;
    virtual void ParseOptionsBlock(const std::string& frame) = 0;
    virtual void ParseAllowedCommands(const std::string& frame) = 0;

    // Test window (status, keys) and the sensor unit pages. The sensor parsers
    // receive the text from the first "~" up to, not including, the frame's
    // two checksum characters.
    virtual void ParseStatusReply(const std::string& frame) = 0;
    virtual void ParseKeyReply(const std::string& frame) = 0;
    virtual void ParseSensorChannelReply(const std::string& text) = 0;
    virtual void ParseCalibrationReply(const std::string& text) = 0;
};

// Routes one verified frame text (from its "$" to the checksum, without LF).
// Raises EConvertError when a numeric field the routing itself reads is not a
// number; the caller reports it and goes on with the next reply.
//
// The routing reads its own fields (the mode digit at position 6, the "N" of a
// refused write at position 6, the device clock at positions 8-11) from the
// frame body, i.e. without the two checksum characters, so a reply cut short
// never takes checksum digits for data. Handlers still receive the whole
// frame text. Every read goes through CharAt/SubStr.
//
// "T" replies: after ParseStatusReply the device clock is compared with
// Clock::Now(). The hour (positions 8-9) and minute (10-11) must each be two
// characters that form a number; a field that is cut short or not a number
// raises EConvertError and no clock command is sent.
void HandleReply(const std::string& frame, ReplyContext& ctx);

// Sensor-unit frames ("$~..."). A frame shorter than six characters is a
// status report by its letter at position 3 of the body (a frame of "$~" and
// its checksum has none). Otherwise the letters "u", "U",
// "d", "D" are searched in the frame without its two checksum characters (a
// checksum may well contain "D"); each that occurs hands its parser the text
// from the first "~" of that same body: the checksum is never part of it, so
// a field cut short is never completed with checksum digits.
void HandleSensorReply(const std::string& frame, ReplyContext& ctx);

}  // namespace rzk
