#pragma once
// The reply router: the dispatch's ReplyContext for the whole program. Shared
// state and sending go to the link (its face, so window tests route through a
// fake); every reply goes to the window that owns
// it through that window's own interface (reply_targets.h). A target not
// attached (yet) lets its replies pass unapplied.
#include "link/reply_targets.h"
#include "protocol/dispatch.h"

namespace rzk {

class DeviceLink;

class TReplyRouter : public ReplyContext {
public:
    explicit TReplyRouter(DeviceLink& link) : link_(link) {}

    struct Targets {
        LogTarget* log = nullptr;
        ModeReplies* mode = nullptr;
        PhoneReplies* phones = nullptr;
        DeviceTableReplies* deviceTable = nullptr;
        FtpReplies* ftp = nullptr;
        WaterReplies* water = nullptr;
        DrainageReplies* drainage = nullptr;
        OptionsReplies* options = nullptr;
        AllowedCommandsReplies* allowedCommands = nullptr;
        TestWindowReplies* testWindow = nullptr;
    };
    Targets& Attached() { return targets_; }

    int ActiveWindow() const override;
    int DecimalPoint() const override;
    void AddLog(const std::string& text, LogKind kind) override;
    void AddDeviceLog(const std::string& bytes, LogKind kind) override;
    void SendCommand(const std::string& text) override;
    void SendNextInitialRequest() override;
    void SetOperatingMode(int index) override;
    void ParsePhones(const std::string& frame) override;
    void SendNextPhone() override;
    void ParseDeviceTable(const std::string& frame) override;
    void DeviceTableWritten() override;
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

private:
    DeviceLink& link_;
    Targets targets_;
};

}  // namespace rzk
