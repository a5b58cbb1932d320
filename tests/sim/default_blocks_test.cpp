// The settings blocks the simulated device starts with are blocks the
// program's windows can show and write back unchanged.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/convert.h"
#include "protocol/device_table.h"
#include "protocol/drainage_block.h"
#include "protocol/frame.h"
#include "protocol/options_block.h"
#include "protocol/phones.h"
#include "protocol/water_block.h"
#include "rzk-sim/device.h"

namespace {

using rzk::sim::DeviceState;

// The read answer the device sends for one of its blocks.
std::string ReadAnswer(const DeviceState& state, const std::string& name)
{
    // The answer is "$RZCf", the block's stored text between <name> and </name>, then the checksum
    // of all of that text as a hex byte; at() throws for a block the state does not hold.
    const std::string text = "$RZCf<" + name + ">" + state.blocks.at(name) + "</" + name + ">";
    return text + rzk::HexByte(rzk::Checksum(text));
}

// The body of a write command: what the device stores for the block.
std::string Body(const std::string& command, const std::string& name)
{
    // rfind at position 0 tests that the command starts with the head; the body is what lies after
    // the head, with the last tail.size() characters dropped as the closing tag.
    const std::string head = "!RZCF<" + name + ">";
    const std::string tail = "</" + name + ">";
    EXPECT_EQ(command.rfind(head, 0), 0u);
    return command.substr(head.size(), command.size() - head.size() - tail.size());
}

// Levels are compared as numbers, so ordering does not depend on how the digits are padded.
int Number(const std::string& text)
{
    return rzk::StrToInt(text);
}

// A flag field is exactly count characters, each 0 or 1: "010110" passes for a count of 6, while
// "01" or an empty text fails.
bool Flags(const std::string& text, std::size_t count)
{
    return text.size() == count && text.find_first_not_of("01") == std::string::npos;
}

TEST(SimulatorDefaultBlocks, WaterIsAOnePumpMasterWithOrderedLevels)
{
    const DeviceState state;
    // The parser gets the same framed answer the device sends, checksum included, so the test
    // passes through the parser as well as the stored text.
    const auto reply = rzk::ParseWaterReply(ReadAnswer(state, "water"));
    const rzk::WaterTexts& t = reply.texts;
    EXPECT_TRUE(std::set<std::string>({"bsn", "skv"}).count(t.type));
    EXPECT_TRUE(std::set<std::string>({"local", "single", "double", "mixed"}).count(t.mode));
    EXPECT_TRUE(t.strag == "2" || t.strag == "3");
    EXPECT_TRUE(Flags(t.rot, 1));
    for (const auto& sms : {t.sms1, t.sms2}) {
        ASSERT_EQ(sms.size(), 1u);
        EXPECT_TRUE(sms[0] >= '0' && sms[0] <= '5') << sms;
    }
    EXPECT_TRUE(rzk::PumpCount(t).has_value());
    // Each level is three digits, the alarms outside the pump's range.
    for (const auto& level : t.levels)
        EXPECT_EQ(level.size(), 3u) << level;
    // Only pump 1's levels are placed between the two alarms, as the default block has one pump.
    EXPECT_LT(Number(t.levels[rzk::kLowerAlarm]), Number(t.levels[rzk::kPump1Lower]));
    EXPECT_LT(Number(t.levels[rzk::kPump1Lower]), Number(t.levels[rzk::kPump1Upper]));
    EXPECT_LT(Number(t.levels[rzk::kPump1Upper]), Number(t.levels[rzk::kUpperAlarm]));
    // Whole numbers with one "0" appended: the window writes the block back unchanged.
    EXPECT_EQ(Body(rzk::WaterWriteCommand(t), "water"), state.blocks.at("water"));
}

TEST(SimulatorDefaultBlocks, OptionsHoldsCompleteFlagsNumbersAndLevels)
{
    const DeviceState state;
    const rzk::OptionsTexts t = rzk::ParseOptionsReply(ReadAnswer(state, "options")).texts;
    EXPECT_TRUE(t.mode == "0" || t.mode == "1");
    EXPECT_TRUE(Flags(t.autoWells, 6));
    EXPECT_TRUE(Flags(t.discreteActive, 7));
    EXPECT_EQ(rzk::UnusableField(t), "");
    // Each phone must already be in wire form: converting it changes nothing, so a write from the
    // window keeps it.
    for (const auto& phone : {t.rzkNumber1, t.rzkNumber2, t.towerNumber, t.smsNumber, t.csdNumber})
        EXPECT_EQ(rzk::OptionsPhoneToWire(phone), phone);
    for (const auto& pressure : {t.pressureType1, t.pressureType2})
        EXPECT_TRUE(pressure.size() == 3 && rzk::IsDigits(pressure)) << pressure;
    EXPECT_TRUE(t.analogChannel == "0" || t.analogChannel == "1" || t.analogChannel == "2");
    // Six wells, each with a low level not above its high one; equal levels pass.
    for (std::size_t well = 0; well < 6; ++well)
        EXPECT_LE(Number(t.lowLevels[well]), Number(t.hiLevels[well])) << "well " << well + 1;
    EXPECT_LT(Number(t.lowEmerg), Number(t.hiEmerg));
    EXPECT_TRUE(Flags(t.rotationEnable, 1));
    EXPECT_TRUE(Flags(t.smsEnable, 1));
    // The texts written back must give the stored block character for character.
    EXPECT_EQ(Body(rzk::OptionsWriteCommand(t), "options"), state.blocks.at("options"));
}

TEST(SimulatorDefaultBlocks, DrainageRowsAndUnitsFitTheDevice)
{
    const DeviceState state;
    const rzk::DrainageTexts t = rzk::ParseDrainageReply(ReadAnswer(state, "brn")).texts;
    EXPECT_TRUE(Flags(t.enable, 1));
    EXPECT_TRUE(Flags(t.rot, 1));
    EXPECT_TRUE(t.channel == "1" || t.channel == "2");
    EXPECT_GE(Number(t.waterHammer), 0);
    EXPECT_TRUE(rzk::SmsRecipients(t).has_value()) << t.sms;
    // An empty row is an unused place and skipped; any other row must split into a low and a high
    // level, the low first, and rebuild to the same text.
    for (const auto& row : t.levels) {
        if (row.empty())
            continue;
        const auto levels = rzk::LevelRowFromWire(row);
        ASSERT_TRUE(levels) << row;
        EXPECT_LT(Number(levels->first), Number(levels->second)) << row;
        EXPECT_EQ(rzk::LevelRowToWire(levels->first, levels->second), row);
    }
    // Each emergency level must survive the trip from wire text to level and back unchanged.
    for (const auto& emergency : {t.lowEmerg, t.hiEmerg})
        EXPECT_EQ(rzk::LevelToWire(rzk::LevelFromWire(emergency)), emergency);
    EXPECT_LT(Number(t.lowEmerg), Number(t.hiEmerg));
    // One automatic-operation place per "Кордак 3м" unit of the device table.
    std::size_t units = 0;
    // The table is walked in whole kDeviceRecordSize records, a trailing partial record ignored; a
    // record counts when its first character is '0', so records starting '0', '2', '0' give 2
    // units.
    for (std::size_t i = 0; i + rzk::kDeviceRecordSize <= state.table.size(); i += rzk::kDeviceRecordSize)
        units += state.table[i] == '0';
    EXPECT_EQ(t.autoUnits.size(), units);
    EXPECT_EQ(Body(rzk::DrainageWriteCommand(t), "brn"), state.blocks.at("brn"));
}

}  // namespace
