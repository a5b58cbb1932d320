#pragma once
// The dispatch's ReplyContext as the fuzz targets use it: each call runs the
// protocol functions the program's window for that reply runs (the parse of
// the block and what its apply step asks of src/protocol), without widgets,
// and checks what their headers promise about the result. Shared state
// follows the program: an initial request makes the main window active, a
// channel 1 answer sets the decimal-point position.
#include <string>

#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"

namespace rzk::fuzz {

class WindowContext : public ReplyContext {
public:
    SharedSettings shared;
    int initialRequestCounter = 0;
    int commandsSent = 0;
    int parsed = 0;  // replies that reached a parser

    int ActiveWindow() const override { return shared.activeWindow; }
    int DecimalPoint() const override { return shared.decimalPoint; }

    void AddLog(const std::string& text, LogKind kind) override;
    void AddDeviceLog(const std::string& bytes, LogKind kind) override;
    void SendCommand(const std::string& text) override;
    void SendNextInitialRequest() override;
    void SetOperatingMode(int index) override;
    void ParsePhones(const std::string& frame) override;
    void SendNextPhone() override {}
    void ParseDeviceTable(const std::string& frame) override;
    void DeviceTableWritten() override {}
    void ParseFtpBlock(const std::string& frame) override;
    void ParseTransferModes(const std::string& frame) override;
    void ParseWaterBlock(const std::string& frame) override;
    void ParseDrainageBlock(const std::string& frame) override;
    void ParseOptionsBlock(const std::string& frame) override;
    void ParseAllowedCommands(const std::string& frame) override;
    void ParseStatusReply(const std::string& frame) override;
    void ParseKeyReply(const std::string& frame) override;
    void ParseSensorChannelReply(const std::string& text) override;
    void ParseCalibrationReply(const std::string& text) override;
};

}  // namespace rzk::fuzz
