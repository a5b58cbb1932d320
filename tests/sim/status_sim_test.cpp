// The simulated device's status and key replies read back by the program's
// own parsers: what a test sets in the device is what the test window shows.
#include <gtest/gtest.h>

#include <string>

#include "protocol/frame.h"
#include "protocol/status_reply.h"
#include "rzk-sim/device.h"

namespace {

using rzk::Lamp;
using rzk::sim::Device;
using rzk::sim::DeviceOptions;

// The reply frame text (checksum included, no LF) to a command text.
std::string Answer(Device& device, const std::string& command)
{
    bool handshake = false;
    const auto reply =
        device.HandleLine(rzk::AddChecksum(command).substr(0, command.size() + 2), DeviceOptions{}, handshake);
    if (!reply)
        return {};
    return reply->text + rzk::HexByte(rzk::Checksum(reply->text));
}

TEST(StatusSim, StatusReplyCarriesWhatTheTestSet)
{
    Device device;
    device.State().table = "50000";  // the МЕРАН with bus number 000
    device.State().guard = '1';
    device.State().power = '0';
    device.State().signal = "17";
    device.State().analog[0].reading = "N012.34";
    device.State().analog[1].reading = "E000000";
    device.State().discreteInputs = "02131";

    const rzk::StatusReply r = rzk::ParseStatusReply(Answer(device, "!RZST"));
    EXPECT_EQ(r.guard, Lamp::Red);
    EXPECT_EQ(r.power, Lamp::Green);
    EXPECT_EQ(r.signal, 17);
    ASSERT_TRUE(r.clock);
    EXPECT_EQ(r.clock->size(), std::string("15.03.24 10:30:05").size());
    ASSERT_TRUE(r.sensor);
    EXPECT_EQ(r.sensor->analog[0].value, "12.34");
    EXPECT_EQ(r.sensor->analog[1].state, "Отказ датчика A>max");
    const std::array<std::optional<bool>, 5> inputs{true, true, false, false, false};
    EXPECT_EQ(r.sensor->inputs, inputs);

    device.State().sensorError = 'B';
    EXPECT_EQ(rzk::ParseStatusReply(Answer(device, "!RZST")).sensor->error, "Заблокирован");

    // Without the sensor unit in the table there is no line for it.
    device.State().table.clear();
    EXPECT_FALSE(rzk::ParseStatusReply(Answer(device, "!RZST")).sensor);
}

TEST(StatusSim, KeysAnswerWithTheirState)
{
    Device device;
    const auto key = rzk::ParseKeyReply(Answer(device, rzk::KeyCommand(2, true)));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->key, 2);
    EXPECT_EQ(key->lamp, Lamp::Green);
    EXPECT_EQ(key->done, true);
    EXPECT_EQ(device.State().keys[1], '1');
    EXPECT_FALSE(rzk::ParseKeyReply(Answer(device, "!RZCW21")));
}

}  // namespace
