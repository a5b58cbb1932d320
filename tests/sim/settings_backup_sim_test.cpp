// The backup's requests, answers and writes against the simulated device's
// logic: every group read from one device and written to another leaves the
// second holding what the first held; refusals and a missing sensor unit are
// told apart from answers.
#include <gtest/gtest.h>

#include "protocol/frame.h"
#include "protocol/settings_backup.h"
#include "protocol/settings_file.h"
#include "rzk-sim/device.h"
#include "wire_charset.h"

namespace rzk {
namespace {

// One exchange with the device's logic: the command framed as SendCommand
// frames it, the reply as the link hands it on ("$" to the checksum).
std::string Exchange(sim::Device& device, const std::string& command, const sim::DeviceOptions& options = {})
{
    std::string line = AddChecksum(command);
    line.pop_back();  // the LF
    bool handshake = false;
    const auto reply = device.HandleLine(line, options, handshake);
    if (!reply)
        return {};
    return reply->text + HexByte(Checksum(reply->text));
}

SettingsGroup Read(sim::Device& device, SettingsGroupId id)
{
    SettingsGroup group;
    group.id = id;
    const auto commands = GroupReadCommands(id);
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const AnswerKind kind = TakeReadAnswer(group, i, Exchange(device, commands[i]));
        EXPECT_EQ(kind, AnswerKind::Taken) << commands[i];
        if (kind != AnswerKind::Taken)
            return group;
    }
    group.state = GroupState::Read;
    return group;
}

// A device whose every group differs from the simulator's defaults.
void ChangeEverything(sim::DeviceState& s)
{
    s.mode = '1';
    s.phones[2] = "89161234567";
    s.phones[0] = "8912345678901";
    s.table = "00122"
              "50002"
              "10453";
    s.blocks["ftp"] = "<enable>0\r<period>30\r<name>\xD1\xCA\xC2-7\r<folder>in\r<host>h\r<port>2121\r<profile>p\r"
                      "<user>u\r<pass>w\r";
    s.transferModes = "1011";
    s.blocks["water"] = "<type>skv\r<mode>double\r<strag>2\r<sms>3,0\r<levels>60;10;110;410;20;460\r<rot>1\r";
    s.blocks["brn"] = "<enable>0\r<level>110;410\r<level>160;460\r<level>200;500\r<lowEmerg>40\r<hiEmerg>\r"
                      "<water_hammer>7\r<sms>2;3\r<auto>10\r<channel>2\r<rot>1\r";
    s.blocks["options"] = "<mode>1\r<auto>000111\r<rzkNumber1>0\r<rzkNumber2>9160000000\r<towerNumber>0\r"
                          "<SmsNumber>9160000001\r<CsdNumber>0\r<pressureType1>016\r<pressureType2>025\r"
                          "<analogChannel>2\r<lowLevels>1;2;3;4;5;6\r<hiLevels>7;8;9;10;11;12\r<lowEmerg>0\r"
                          "<hiEmerg>99\r<rotationEnable>0\r<discreteActive>0011100\r<smsEnable>0\r";
    s.allowedCommands = {"STATUS", "", "START;STOP", "MODE", "SET"};
    s.analog[0] = {'1', "05", "05.00", "00.00", "04.50", "00.50", "N001.00"};
    s.analog[3] = {'2', "12", "-10.0", "-20.0", "-11.0", "-19.0", "N000.00"};
    s.discreteSense = "10101000";
    s.calibration = {"01.234", "00.999", "01.000", "02.000", "09.999"};
}

TEST(SettingsBackupSim, EveryGroupReadFromOneDeviceAndWrittenToAnotherIsReadBackEqual)
{
    sim::Device source;
    ChangeEverything(source.State());
    sim::Device target;
    for (const SettingsGroupId id : AllSettingsGroups()) {
        const SettingsGroup saved = Read(source, id);
        ASSERT_EQ(saved.state, GroupState::Read) << SettingsGroupSection(id);
        EXPECT_FALSE(CompareGroups(saved, Read(target, id)).empty()) << SettingsGroupSection(id) << " already equal";
        std::string problem;
        const auto commands = GroupWriteCommands(saved, &problem);
        ASSERT_FALSE(commands.empty()) << SettingsGroupSection(id) << ": " << problem;
        for (std::size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(CheckWriteAnswer(id, i, Exchange(target, commands[i])), AnswerKind::Taken) << commands[i];
        EXPECT_EQ(CompareGroups(saved, Read(target, id)), std::vector<FieldDifference>{}) << SettingsGroupSection(id);
    }
    EXPECT_EQ(target.State().blocks, source.State().blocks);
    EXPECT_EQ(target.State().phones, source.State().phones);
    EXPECT_EQ(target.State().table, source.State().table);
    EXPECT_EQ(target.State().calibration, source.State().calibration);
    EXPECT_EQ(target.State().discreteSense, source.State().discreteSense);
}

TEST(SettingsBackupSim, TheDrainageRowsAreKeptInTheirOrder)
{
    sim::Device device;
    ChangeEverything(device.State());
    const SettingsGroup brn = Read(device, SettingsGroupId::Drainage);
    ASSERT_NE(brn.Field("level", 3), nullptr);
    EXPECT_EQ(*brn.Field("level", 1), "110;410");
    EXPECT_EQ(*brn.Field("level", 3), "200;500");
    EXPECT_EQ(*brn.Field("hiEmerg"), "");  // an empty value is a value
    EXPECT_EQ(brn.Field("level", 4), nullptr);
}

TEST(SettingsBackupSim, RefusedWritesAndAMissingSensorUnitAreToldApart)
{
    sim::Device device;
    sim::DeviceOptions refuse;
    refuse.refuseWrites = true;
    for (const SettingsGroupId id : AllSettingsGroups()) {
        if (id == SettingsGroupId::SensorChannels || id == SettingsGroupId::SensorCalibration)
            continue;  // the simulated sensor unit takes every write
        const auto commands = GroupWriteCommands(Read(device, id));
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(CheckWriteAnswer(id, 0, Exchange(device, commands[0], refuse)), AnswerKind::Refused)
            << SettingsGroupSection(id);
    }

    device.State().table = "00122";  // no МЕРАН on the bus
    for (const SettingsGroupId id : {SettingsGroupId::SensorChannels, SettingsGroupId::SensorCalibration}) {
        SettingsGroup group;
        group.id = id;
        const std::string answer = Exchange(device, GroupReadCommands(id)[0]);
        EXPECT_EQ(TakeReadAnswer(group, 0, answer), AnswerKind::Absent) << answer;
    }
    // An answer to another request is none to this one.
    SettingsGroup mode;
    mode.id = SettingsGroupId::Mode;
    EXPECT_EQ(TakeReadAnswer(mode, 0, Exchange(device, "!RZSc")), AnswerKind::Unexpected);
    EXPECT_TRUE(mode.fields.empty());
}

TEST(SettingsBackupSim, AGroupWithAValueThatDoesNotFitItsCommandIsNotWritten)
{
    SettingsGroup table;
    table.id = SettingsGroupId::DeviceTable;
    table.state = GroupState::Read;
    table.fields = {{"1", "00122"}, {"2", "5000"}};
    std::string problem;
    EXPECT_TRUE(GroupWriteCommands(table, &problem).empty());
    EXPECT_NE(problem.find("запись прибора 2"), std::string::npos) << problem;

    // A line break would cut the command on the line: refused, whichever
    // field holds it.
    for (const char* value : {"a\rb", "a\n", "\r"}) {
        SettingsGroup ftp;
        ftp.id = SettingsGroupId::Ftp;
        ftp.state = GroupState::Read;
        ftp.fields = {{"enable", "1"}, {"host", value}};
        problem.clear();
        EXPECT_TRUE(GroupWriteCommands(ftp, &problem).empty()) << value;
        EXPECT_NE(problem.find("поле «host»: содержит перевод строки"), std::string::npos) << problem;
    }

    SettingsGroup refused;
    refused.id = SettingsGroupId::Water;
    refused.state = GroupState::Refused;
    EXPECT_TRUE(GroupWriteCommands(refused, &problem).empty());
}

TEST(SettingsBackupSim, AHostileFileSendsNothingOfItsBadGroupsAndTheOthersAreWritten)
{
    // A saved copy edited by hand: a tag hidden in the FTP name, a command
    // list that carries a second command, device records out of order, and a
    // six-well mode that carries a tag. Each group is written on its own, as
    // the backup writes them.
    sim::Device source;
    ChangeEverything(source.State());
    SettingsSnapshot saved;
    for (const SettingsGroupId id : AllSettingsGroups())
        saved.Group(id) = Read(source, id);
    std::string text = WriteSettingsFile(saved, test::Charset());
    const auto replace = [&](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    replace("name=СКВ-7\n", "name=RZK<host>e\n");
    replace("[allowed_commands] read\n1=STATUS\n", "[allowed_commands] read\n1=j!RZSR5\n");
    replace("1=00122\n2=50002\n", "2=50002\n1=00122\n");
    replace("auto=000111\n", "auto=0<1>00\n");
    const SettingsFileResult file = ParseSettingsFile(text, test::Charset());
    ASSERT_TRUE(file.snapshot) << file.error;

    sim::Device target;
    const sim::DeviceState before = target.State();
    std::vector<std::string> refused;
    for (const SettingsGroupId id : AllSettingsGroups()) {
        std::string problem;
        const auto commands = GroupWriteCommands(file.snapshot->Group(id), &problem);
        if (commands.empty()) {
            refused.push_back(std::string(SettingsGroupSection(id)) + ": " + problem);
            continue;
        }
        for (std::size_t i = 0; i < commands.size(); ++i)
            EXPECT_EQ(CheckWriteAnswer(id, i, Exchange(target, commands[i])), AnswerKind::Taken) << commands[i];
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"ftp: поле «name»: содержит «<»", "options: поле «auto»: содержит «<»",
                                                 "allowed_commands: список команд номера 1: содержит «!»"}));
    // Nothing of the refused groups reached the device ...
    EXPECT_EQ(target.State().blocks.at("ftp"), before.blocks.at("ftp"));
    EXPECT_EQ(target.State().blocks.at("options"), before.blocks.at("options"));
    EXPECT_EQ(target.State().allowedCommands, before.allowedCommands);
    EXPECT_EQ(target.State().mode, '1');  // not "5" from the hidden command
    // ... and the others were written: the records by their numbers.
    EXPECT_EQ(target.State().table, source.State().table);
    EXPECT_EQ(target.State().blocks.at("water"), source.State().blocks.at("water"));
    EXPECT_EQ(target.State().blocks.at("brn"), source.State().blocks.at("brn"));
    EXPECT_EQ(target.State().calibration, source.State().calibration);
}

}  // namespace
}  // namespace rzk
