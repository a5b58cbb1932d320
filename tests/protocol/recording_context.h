/*
 * Test double for ReplyContext. The two getters return public fields that a test sets before a
 * reply is handled. Every other override appends one text line to calls, so one vector comparison
 * checks both which effects happened and in what order. Log calls turn their LogKind into a
 * bracketed colour tag, and device logs get a "device" prefix. Calls that carry a frame record it
 * after the method name.
 */
#pragma once
// A ReplyContext that records every call as one line, so a test compares the
// whole sequence of effects of a reply with the expected one.
#include <string>
#include <vector>

#include "protocol/dispatch.h"

namespace rzk::test {

class RecordingContext : public ReplyContext {
public:
    // Both fields can be changed freely between calls; the getters only read them.
    int activeWindow = kMainWindow;
    int decimalPoint = -1;
    // One entry is added per call, in call order, and nothing is ever removed.
    std::vector<std::string> calls;

    int ActiveWindow() const override { return activeWindow; }
    int DecimalPoint() const override { return decimalPoint; }

    // Lines look like "[red] text". Device logs add "device " in front, so the two log paths can
    // be told apart in the expected list.
    void AddLog(const std::string& text, LogKind kind) override { calls.push_back(Kind(kind) + " " + text); }
    void AddDeviceLog(const std::string& bytes, LogKind kind) override
    {
        calls.push_back("device " + Kind(kind) + " " + bytes);
    }
    void SendCommand(const std::string& text) override { calls.push_back("send " + text); }
    void SendNextInitialRequest() override { calls.push_back("SendNextInitialRequest"); }
    void SetOperatingMode(int index) override { calls.push_back("SetOperatingMode " + std::to_string(index)); }
    void ParsePhones(const std::string& frame) override { calls.push_back("ParsePhones " + frame); }
    void SendNextPhone() override { calls.push_back("SendNextPhone"); }
    void ParseDeviceTable(const std::string& frame) override { calls.push_back("ParseDeviceTable " + frame); }
    void DeviceTableWritten() override { calls.push_back("DeviceTableWritten"); }
    void ParseFtpBlock(const std::string& frame) override { calls.push_back("ParseFtpBlock " + frame); }
    void ParseTransferModes(const std::string& frame) override { calls.push_back("ParseTransferModes " + frame); }
    void ParseWaterBlock(const std::string& frame) override { calls.push_back("ParseWaterBlock " + frame); }
    void ParseDrainageBlock(const std::string& frame) override { calls.push_back("ParseDrainageBlock " + frame); }
    void ParseOptionsBlock(const std::string& frame) override { calls.push_back("ParseOptionsBlock " + frame); }
    void ParseAllowedCommands(const std::string& frame) override { calls.push_back("ParseAllowedCommands " + frame); }
    void ParseStatusReply(const std::string& frame) override { calls.push_back("ParseStatusReply " + frame); }
    void ParseKeyReply(const std::string& frame) override { calls.push_back("ParseKeyReply " + frame); }
    void ParseSensorChannelReply(const std::string& text) override
    {
        calls.push_back("ParseSensorChannelReply " + text);
    }
    void ParseCalibrationReply(const std::string& text) override { calls.push_back("ParseCalibrationReply " + text); }

private:
    // Each listed LogKind maps to its own tag. The return after the switch gives "[?]" for a value
    // outside the listed enumerators.
    static std::string Kind(LogKind kind)
    {
        switch (kind) {
        case LogKind::Error:
            return "[red]";
        case LogKind::MainConfirm:
            return "[green]";
        case LogKind::Info:
            return "[blue]";
        }
        return "[?]";
    }
};

}  // namespace rzk::test
