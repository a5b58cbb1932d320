// The field rules every write obeys: a value the device would read as
// structure (a tag, an end tag, a command or reply start, a control byte, a
// handshake text), a value too long for its field or of the wrong form is
// refused with a phrase that says why; a group with such a value, or with
// device records that are not numbered 1 to their count, builds no command.
#include <gtest/gtest.h>

#include "protocol/field_rules.h"
#include "protocol/settings_backup.h"

namespace rzk {
namespace {

using Id = SettingsGroupId;

// Each reason is a fragment that must appear in the problem text. Where a value is both too long
// and holds a tag (the Options mode and Water type cases), the length phrase is the one expected.
// The handshake texts are matched regardless of case.
TEST(FieldRules, HostileValuesAreRefusedWithTheirReason)
{
    struct Case {
        const char* what;
        Id id;
        const char* field;
        std::string value;
        const char* reason;  // a part of the problem
    };
    const Case cases[] = {
        {"a tag inside a free text", Id::Ftp, "name", "RZK<host>x", "содержит «<»"},
        {"a tag behind a whole name", Id::Ftp, "host", "RZK65SIM<host>evil.example", "содержит «<»"},
        {"the block's end tag", Id::Ftp, "pass", "</ftp>", "содержит «<»"},
        {"a lone closing bracket", Id::Ftp, "user", "a>b", "содержит «>»"},
        {"a tag after a flag", Id::Options, "mode", "0<auto>000000", "длиннее 2 байт"},
        {"an end tag and a tag", Id::Water, "type", "</water><type>x", "длиннее 3 байт"},
        {"a command start as the mode", Id::Mode, "mode", "!", "содержит «!»"},
        {"a command inside a command list", Id::AllowedCommands, "1", "j!RZSR5", "содержит «!»"},
        {"a reply start", Id::Ftp, "profile", "apn$RZCFY", "содержит «$»"},
        {"NUL", Id::Ftp, "folder", std::string("in\0x", 4), "управляющий символ 0x00"},
        {"DEL", Id::AllowedCommands, "2", "START\x7F", "управляющий символ 0x7F"},
        {"a control byte in a name", Id::Ftp, "name", "a\x1B", "управляющий символ 0x1B"},
        {"a line break", Id::Ftp, "host", "a\rb", "перевод строки"},
        {"the probe", Id::Ftp, "profile", "at+gmm", "«at+gmm»"},
        {"the probe in capitals", Id::AllowedCommands, "3", "STATUS;AT+GMM", "«at+gmm»"},
        {"the confirmation", Id::Ftp, "user", "$dedav", "«$DEDAV»"},
        {"a name past 10 bytes", Id::Ftp, "name", "ABCDEFGHIJK", "длиннее 10 байт"},
        {"a free text past its bound", Id::Ftp, "host", std::string(256, 'h'), "длиннее 255 байт"},
        {"a mode the window has not", Id::Mode, "mode", "5", "ожидается одно из: 0, 1"},
        {"an empty host", Id::Ftp, "host", "", "пустое значение"},
        {"a port that is no number", Id::Ftp, "port", "21a", "ожидается целое число"},
        {"a short telephone line", Id::Phones, "1", "891234567891", "ожидаются «8», десять цифр"},
        {"a device record with a letter", Id::DeviceTable, "2", "5000a", "ожидаются 5 цифр"},
        {"five levels", Id::Water, "levels", "50;00;100;400;00", "шесть уровней"},
        {"a level without its 0", Id::Drainage, "level", "100;45", "два уровня"},
        {"a six-well number not beginning with 9", Id::Options, "SmsNumber", "8916000000", "первая 9"},
        {"a sensor layout a byte too long", Id::SensorChannels, "1", "208010.0000.0009.0001.00", "длиннее 23"},
        {"a sensor layout with mixed points", Id::SensorChannels, "1", "20810.00000.0009.0001.0", "тип 0-2"},
        {"a coefficient without its point", Id::SensorCalibration, "1", "01,000", "0d.ddd"},
        {"a field the group has not", Id::Ftp, "speed", "1", "такого поля нет"},
    };
    for (const auto& c : cases) {
        // An empty string means the value may be written, and any other text gives the reason it
        // may not.
        const std::string problem = FieldWriteProblem(c.id, c.field, c.value);
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    }
}

TEST(FieldRules, WhatTheWindowsWriteIsAccepted)
{
    struct Case {
        Id id;
        const char* field;
        std::string value;
    };
    // Bytes above 0x7F are not treated as control bytes. Some fields accept an empty value, unlike
    // the FTP host, and signed numbers such as -15 and -1 pass where a number is expected.
    const Case cases[] = {
        {Id::Ftp, "name", "\xD1\xCA\xC2-7"},  // Cyrillic, Windows-1251
        {Id::Ftp, "name", "ABCDEFGHIJ"},
        {Id::Ftp, "folder", ""},
        {Id::Ftp, "profile", "bearer_type=gprs; access_point=internet.mts.ru; username=mts; password=mts"},
        {Id::Ftp, "period", "-15"},
        {Id::Mode, "mode", "1"},
        {Id::Phones, "2", "8998765432101"},
        {Id::Phones, "5", "00000000000"},
        {Id::DeviceTable, "32", "50002"},
        {Id::TransferModes, "modes", "0110"},
        {Id::Water, "mode", ""},
        {Id::Water, "levels", "50;00;100;400;00;99990"},
        {Id::Drainage, "auto", ""},
        {Id::Drainage, "hiEmerg", ""},
        {Id::Options, "mode", "-1"},
        {Id::Options, "lowLevels", "1;2;3;4;5;0"},
        {Id::AllowedCommands, "1", "START;STOP;STATUS;MODE;SET"},
        {Id::AllowedCommands, "2", ""},
        {Id::SensorChannels, "4", "212-10.0-20.0-11.0-19.0"},
        {Id::SensorChannels, "9", "10101000"},
        {Id::SensorCalibration, "5", "09.999"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldWriteProblem(c.id, c.field, c.value), "") << c.field << "=" << c.value;
}

// Wraps the given records in a device-table group in the Read state.
SettingsGroup Table(std::vector<SettingsField> fields)
{
    SettingsGroup group;
    group.id = Id::DeviceTable;
    group.state = GroupState::Read;
    group.fields = std::move(fields);
    return group;
}

TEST(FieldRules, DeviceRecordsAreWrittenByTheirNumbersAndNeedEveryNumber)
{
    std::string problem;
    // Records are written in number order whatever their listing: record 1, then record 2, follow
    // "!RZSC02", whose 02 matches the record count here.
    EXPECT_EQ(GroupWriteCommands(Table({{"2", "50002"}, {"1", "00122"}}), &problem),
              std::vector<std::string>{"!RZSC020012250002"})
        << problem;

    struct Case {
        const char* what;
        std::vector<SettingsField> fields;
        const char* reason;
    };
    const Case cases[] = {
        {"a gap", {{"1", "00122"}, {"32", "50002"}}, "нет записи прибора 2"},
        {"a number twice", {{"1", "00122"}, {"1", "50002"}}, "запись прибора 1: повторяется"},
        {"a number past 32", {{"1", "00122"}, {"33", "50002"}}, "запись прибора 33: такого поля нет"},
        {"a number 0", {{"0", "00122"}}, "запись прибора 0: такого поля нет"},
        {"no record at all", {}, "нет ни одного прибора"},
    };
    // problem is cleared for each case, so any reason found comes from that case alone. An empty
    // command list marks the refusal.
    for (const auto& c : cases) {
        problem.clear();
        EXPECT_TRUE(GroupWriteCommands(Table(c.fields), &problem).empty()) << c.what;
        EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    }
}

TEST(FieldRules, AGroupWithOneHostileValueBuildsNothingAndNamesTheField)
{
    SettingsGroup ftp;
    ftp.id = Id::Ftp;
    ftp.state = GroupState::Read;
    ftp.fields = {{"enable", "1"},
                  {"period", "15"},
                  {"name", "RZK65SIM<host>evil.example"},
                  {"folder", ""},
                  {"host", "ftp.example.org"},
                  {"port", "21"},
                  {"profile", "p"},
                  {"user", "rzk"},
                  {"pass", "rzk65"}};
    std::string problem;
    // A name that is both over ten bytes and holds a tag is reported by its length, with the field
    // named ahead of the reason.
    EXPECT_TRUE(GroupWriteCommands(ftp, &problem).empty());
    EXPECT_EQ(problem, "поле «name»: длиннее 10 байт");
    ftp.fields[2].value = "RZK<host>e";
    // problem is not cleared between these calls, and the exact comparisons show that each call
    // replaces it rather than appending.
    EXPECT_TRUE(GroupWriteCommands(ftp, &problem).empty());
    EXPECT_EQ(problem, "поле «name»: содержит «<»");
    ftp.fields[2].value = "RZK65SIM";
    ftp.fields.pop_back();
    // A group missing a field its block needs is refused as well, naming the missing field.
    EXPECT_TRUE(GroupWriteCommands(ftp, &problem).empty());
    EXPECT_EQ(problem, "в блоке нет поля «pass»");
}

TEST(FieldRules, ABlockIsWrittenInItsOwnOrderWhateverTheFileSays)
{
    // The device reads the drainage rows only where they stand: rows listed
    // after the emergency levels would be lost.
    SettingsGroup brn;
    brn.id = Id::Drainage;
    brn.state = GroupState::Read;
    brn.fields = {{"rot", "0"},   {"lowEmerg", "50"}, {"level", "100;400"}, {"hiEmerg", ""},      {"water_hammer", "5"},
                  {"sms", "1;0"}, {"auto", "1"},      {"channel", "1"},     {"level", "150;450"}, {"enable", "1"}};
    std::string problem;
    // Fields are placed in the block's wire order, rows keep their listed order relative to each
    // other, and the order of the group's field list is ignored.
    EXPECT_EQ(GroupWriteCommands(brn, &problem),
              std::vector<std::string>{"!RZCF<brn><enable>1\r<level>100;400\r<level>150;450\r<lowEmerg>50\r<hiEmerg>\r"
                                       "<water_hammer>5\r<sms>1;0\r<auto>1\r<channel>1\r<rot>0\r</brn>"})
        << problem;
}

}  // namespace
}  // namespace rzk
