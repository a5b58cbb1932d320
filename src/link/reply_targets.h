#pragma once
// What each window receives of the device's replies: one small interface per
// window (and per panel of the main window). The reply router hands every
// call of the dispatch to the one that owns it; a window implements its own.
#include <string>

#include "protocol/dispatch.h"

namespace rzk {

// The main window's log.
class LogTarget {
public:
    virtual ~LogTarget() = default;
    // The program's own fixed texts (UTF-8, as written in the source).
    virtual void AddLog(const std::string& text, LogKind kind) = 0;
    // Text that came from the device (Windows-1251 bytes).
    virtual void AddDeviceLog(const std::string& bytes, LogKind kind) = 0;
};

// The main window's operating-mode box ("r", "R").
class ModeReplies {
public:
    virtual ~ModeReplies() = default;
    virtual void SetOperatingMode(int index) = 0;
};

// The main window's telephone numbers ("f" and "F" for window 0).
class PhoneReplies {
public:
    virtual ~PhoneReplies() = default;
    virtual void ParsePhones(const std::string& frame) = 0;
    virtual void SendNextPhone() = 0;
};

// The main window's table of attached devices ("c", "C").
class DeviceTableReplies {
public:
    virtual ~DeviceTableReplies() = default;
    virtual void ParseDeviceTable(const std::string& frame) = 0;
    virtual void DeviceTableWritten() = 0;
};

// FTP and transfer settings (window 1).
class FtpReplies {
public:
    virtual ~FtpReplies() = default;
    virtual void ParseFtpBlock(const std::string& frame) = 0;
    virtual void ParseTransferModes(const std::string& frame) = 0;
};

// Well control (window 2).
class WaterReplies {
public:
    virtual ~WaterReplies() = default;
    virtual void ParseWaterBlock(const std::string& frame) = 0;
};

// Drainage (window 3).
class DrainageReplies {
public:
    virtual ~DrainageReplies() = default;
    virtual void ParseDrainageBlock(const std::string& frame) = 0;
};

// Six wells (window 4).
class OptionsReplies {
public:
    virtual ~OptionsReplies() = default;
    virtual void ParseOptionsBlock(const std::string& frame) = 0;
};

// The allowed-commands editor ("u", "U").
class AllowedCommandsReplies {
public:
    virtual ~AllowedCommandsReplies() = default;
    virtual void ParseAllowedCommands(const std::string& frame) = 0;
};

// The RZK65 test window and its sensor-unit pages ("T", "W", "$~" frames).
class TestWindowReplies {
public:
    virtual ~TestWindowReplies() = default;
    virtual void ParseStatusReply(const std::string& frame) = 0;
    virtual void ParseKeyReply(const std::string& frame) = 0;
    // The text from the first "~" onward.
    virtual void ParseSensorChannelReply(const std::string& text) = 0;
    virtual void ParseCalibrationReply(const std::string& text) = 0;
};

}  // namespace rzk
