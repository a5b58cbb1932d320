// The simulated МЕРАН sensor unit behind the RZK65: nested "#MRN000"
// commands read and write its channels, discrete inputs and calibration
// coefficients; what it cannot store is answered "Z" and changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "protocol/frame.h"
#include "protocol/sensor_unit.h"
#include "rzk-sim/device.h"

namespace rzk::sim {
namespace {

std::string Answer(Device& device, const std::string& inner)
{
    std::string line = AddChecksum(FrameSensorCommand(inner));
    line.pop_back();  // LF
    bool handshake = false;
    const auto reply = device.HandleLine(line, {}, handshake);
    return reply ? reply->text : "<none>";
}

TEST(SimulatorSensorUnit, WritesAreStoredAndReadBack)
{
    Device device;
    const std::pair<std::string, std::string> steps[] = {
        {"#MRN000U1205012.5-02.0010.0000.5", "$~000U1205012.5-02.0010.0000.5"},
        {"#MRN000u1", "$~000u1205012.5-02.0010.0000.5"},
        {"#MRN000U901101000", "$~000U901101000"},
        {"#MRN000u9", "$~000u901101000"},
        {"#MRN000D201.234", "$~000D201.234"},
        {"#MRN000d2", "$~000d201.234"},
    };
    for (const auto& [command, reply] : steps)
        EXPECT_EQ(Answer(device, command), reply) << command;
}

TEST(SimulatorSensorUnit, CoefficientsItCannotStoreAreRefused)
{
    Device device;
    const std::string before = device.State().calibration[0];
    for (const std::string coefficient : {"01.*23", "01. 23", "1.2345", "11.234", "01,234", "01.23"}) {
        EXPECT_EQ(Answer(device, "#MRN000D1" + coefficient), "$~Z") << coefficient;
        EXPECT_EQ(device.State().calibration[0], before) << coefficient;
    }
}

}  // namespace
}  // namespace rzk::sim
