// The simulated device's lists of allowed commands: one line of its own
// notation per dispatcher number, read with "!RZCu" and replaced with "!RZCU".
#include <gtest/gtest.h>

#include <string>

#include "protocol/frame.h"
#include "rzk-sim/device.h"

namespace rzk::sim {
namespace {

// The reply text (no checksum) to one command.
std::string Answer(Device& device, const std::string& command, const DeviceOptions& options = {})
{
    std::string line = AddChecksum(command);
    line.pop_back();  // LF
    bool handshake = false;
    const auto reply = device.HandleLine(line, options, handshake);
    return reply ? reply->text : "<none>";
}

TEST(SimulatorAllowedCommands, EachNumberReadsItsOwnLineAndAWriteReplacesIt)
{
    Device device;
    const std::pair<std::string, std::string> steps[] = {
        {"!RZCu1", "$RZCu1START;STOP;STATUS;MODE;SET"},
        {"!RZCu3", "$RZCu3STATUS"},
        {"!RZCu5", "$RZCu5"},
        {"!RZCU3START;STATUS", "$RZCU3START;STATUS"},
        {"!RZCu3", "$RZCu3START;STATUS"},
        {"!RZCu1", "$RZCu1START;STOP;STATUS;MODE;SET"},  // the others keep theirs
        {"!RZCU1", "$RZCU1"},                            // an empty list: nothing allowed
        {"!RZCu1", "$RZCu1"},
    };
    for (const auto& [command, reply] : steps)
        EXPECT_EQ(Answer(device, command), reply) << command;
}

TEST(SimulatorAllowedCommands, CommandsItDoesNotKnowAreAnsweredZAndChangeNothing)
{
    Device device;
    for (const std::string command :
         {"!RZCu", "!RZCu0", "!RZCu6", "!RZCu12", "!RZCuA", "!RZCU", "!RZCU6STOP", "!RZCU2START\rSTOP", "!RZSu1"})
        EXPECT_EQ(Answer(device, command), command.substr(0, 4) == "!RZS" ? "$RZSZ" : "$RZCZ") << command;
    EXPECT_EQ(Answer(device, "!RZCu2"), "$RZCu2START;STOP;STATUS");

    DeviceOptions refusing;
    refusing.refuseWrites = true;
    EXPECT_EQ(Answer(device, "!RZCU2STATUS", refusing), "$RZCZ");
    EXPECT_EQ(Answer(device, "!RZCu2", refusing), "$RZCu2START;STOP;STATUS");
}

}  // namespace
}  // namespace rzk::sim
