#include <gtest/gtest.h>

#include "protocol/drainage_block.h"
#include "protocol/field_rules.h"
#include "protocol/frame.h"
#include "protocol/ftp_block.h"
#include "protocol/options_block.h"
#include "protocol/settings_backup.h"
#include "protocol/water_block.h"

namespace rzk {
namespace {

// The device's answer to a stored write: the same fields behind "$RZCf",
// with the checksum.
std::string Answer(const std::string& command)
{
    const std::string text = "$RZCf" + command.substr(5);
    return text + HexByte(Checksum(text));
}

// A block as its window writes it, the device's answer to the read that
// follows, a settings backup keeping that answer and writing it back: the
// backup sends the window's bytes, and the field rules let every value of the
// window's write pass.
TEST(BlockTables, ABackupWritesABlockBackAsItsWindowWroteIt)
{
    const WaterTexts water{"bsn", "single", "3", "1", "2", {"005", "000", "010", "040", "000", "045"}, "0"};
    const DrainageTexts drainage{"1", {"100;400", "150;450"}, "50", "500", "5", "1;0", "101", "2", "0"};
    const OptionsTexts options{"1",
                               "101010",
                               "9123456789",
                               "0",
                               "9000000001",
                               "0",
                               "0",
                               "010",
                               "020",
                               "1",
                               {"1", "2", "3", "4", "5", "6"},
                               {"10", "20", "30", "40", "50", "60"},
                               "5",
                               "90",
                               "1",
                               "1010101",
                               "0"};
    const FtpTexts ftp{"1", "15", "Kolodets", "", "ftp.example.ru", "21", "internet", "user", "secret"};
    struct Case {
        SettingsGroupId id;
        std::string command;
        std::vector<SettingsField> fields;  // the window's values, as the backup keeps them
    };
    const std::vector<Case> cases{
        {SettingsGroupId::Water, WaterWriteCommand(water), WaterFields(water)},
        {SettingsGroupId::Drainage, DrainageWriteCommand(drainage), DrainageFields(drainage)},
        {SettingsGroupId::Options, OptionsWriteCommand(options), OptionsFields(options)},
        {SettingsGroupId::Ftp,
         FtpWriteCommand(ftp),
         {{"enable", "1"},
          {"period", "15"},
          {"name", "Kolodets"},
          {"folder", ""},
          {"host", "ftp.example.ru"},
          {"port", "21"},
          {"profile", "internet"},
          {"user", "user"},
          {"pass", "secret"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(BlockWriteProblem(c.id, c.fields), "");
        SettingsGroup group;
        group.id = c.id;
        ASSERT_EQ(TakeReadAnswer(group, 0, Answer(c.command)), AnswerKind::Taken);
        group.state = GroupState::Read;
        EXPECT_EQ(group.fields, c.fields);
        EXPECT_EQ(GroupWriteCommands(group), std::vector<std::string>{c.command});
    }
}

}  // namespace
}  // namespace rzk
