// The commissioning record collected from the link's traffic: which texts are
// writes, how each write's answer decides it, and what the test window's
// status and key answers leave in the record.
#include <gtest/gtest.h>

#include "link/session_record.h"
#include "protocol/frame.h"
#include "protocol/sensor_unit.h"

namespace rzk::test {
namespace {

// A frame as the dispatch delivers it: the text and its two checksum digits.
std::string Reply(const std::string& text)
{
    // The dispatch delivers a reply with its two hex checksum digits appended, so the recorder
    // gets here the same text the link would pass it.
    return text + HexByte(Checksum(text));
}

// A command as the link writes it.
std::string Wire(const std::string& text)
{
    // OnSent and WriteDescription take the command in its checksummed wire form; the recorded
    // command is kept without the checksum, as the write's command text checked below shows.
    return AddChecksum(text);
}

// Each test starts the recorder first, since nothing is kept before Start; the fixed clock stamps
// every write and status reply at 10:30 unless a test moves it.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override { recorder_.Start("/dev/ttyUSB0"); }

    const SessionRecord& Record() const { return recorder_.Record(); }

    FixedClock clock_{LocalTime{2026, 12, 12, 10, 30, 0}};
    SessionRecorder recorder_;
};

// Naming decides what counts as a write: each named text is recorded as one, and any command
// without a name is not, including the status poll !RZST, the key switch !RZCW and a text outside
// the RZ set.
TEST(WriteDescriptionTest, NamesEveryWriteAndNoRead)
{
    EXPECT_EQ(WriteDescription(Wire("!RZSR2")), "Режим работы");
    EXPECT_EQ(WriteDescription(Wire("!RZSF3849512345670")), "Номер телефона 3");
    EXPECT_EQ(WriteDescription(Wire("!RZSC01500002")), "Таблица подключённых устройств");
    EXPECT_EQ(WriteDescription(Wire("!RZCD261212103000")), "Дата и время РЗК");
    EXPECT_EQ(WriteDescription(Wire("!RZSt103000")), "Время РЗК");
    EXPECT_EQ(WriteDescription(Wire("!RZCF<water><type>1\r</water>")), "Управление скважинами");
    EXPECT_EQ(WriteDescription(Wire("!RZCF<ftp><enable>1\r</ftp>")), "Параметры FTP");
    EXPECT_EQ(WriteDescription(Wire("!RZCR0123")), "Режимы передачи изменений");
    EXPECT_EQ(WriteDescription(Wire("!RZCU2START;STOP")), "Разрешённые команды номера 2");
    // A sensor unit command is framed by FrameSensorCommand, and its name carries the channel
    // number taken from the command.
    EXPECT_EQ(WriteDescription(Wire(FrameSensorCommand(CalibrationWriteCommand(2, "01.250")))),
              "МЕРАН: коэффициент юстировки канала 2");
    EXPECT_EQ(WriteDescription(Wire(FrameSensorCommand(DiscreteWriteCommand({0, 1, 0, 1, 0})))),
              "МЕРАН: дискретные входы");

    for (const char* read : {"!RZSV", "!RZSr", "!RZSf", "!RZSc", "!RZST", "!RZCf<water>", "!RZCr", "!RZCu1", "!RZCW11"})
        EXPECT_FALSE(WriteDescription(Wire(read))) << read;
    EXPECT_FALSE(WriteDescription(Wire(FrameSensorCommand(SensorReadCommand(1)))));
    EXPECT_FALSE(WriteDescription(Wire("DEDAV")));
}

// The version reply's trailing NUL is left out of the recorded version; the write is confirmed
// because its answer repeats the write's own code RZSR, and the answer is stored without its
// checksum.
TEST_F(RecorderTest, AWriteIsConfirmedByItsOwnCode)
{
    recorder_.OnSent(Wire("!RZSV"));
    recorder_.OnReply(Reply(std::string("$RZSVRZK65 v3.05") + '\0'));
    recorder_.OnSent(Wire("!RZSR2"));
    recorder_.OnReply(Reply("$RZSR2"));

    EXPECT_EQ(Record().version, "RZK65 v3.05");
    ASSERT_EQ(Record().writes.size(), 1u);
    const RecordedWrite& w = Record().writes[0];
    EXPECT_EQ(w.what, "Режим работы");
    EXPECT_EQ(w.command, "!RZSR2");
    EXPECT_EQ(w.outcome, WriteOutcome::Confirmed);
    EXPECT_EQ(w.answer, "$RZSR2");
    EXPECT_EQ(w.time.minute, 30);
}

// The reason follows the answer: N after the write's own code is a refusal by the device, while
// RZSZ and RZSK refuse any write with a forbidden command and a checksum mismatch.
TEST_F(RecorderTest, RefusalsAndMissingAnswersAreKept)
{
    recorder_.OnSent(Wire("!RZCF<water><type>1\r</water>"));
    recorder_.OnReply(Reply("$RZCFN"));
    recorder_.OnSent(Wire("!RZSC00"));
    recorder_.OnReply(Reply("$RZSZ"));
    recorder_.OnSent(Wire("!RZCU1STATUS"));
    recorder_.OnReply(Reply("$RZSK"));
    // No answer, and the next request goes out: it stays unanswered, and
    // the later answer to the read decides nothing.
    recorder_.OnSent(Wire("!RZSR1"));
    recorder_.OnSent(Wire("!RZSr"));
    recorder_.OnReply(Reply("$RZSr1"));

    // Four writes from five sent texts, because the read !RZSr is not a write.
    ASSERT_EQ(Record().writes.size(), 4u);
    EXPECT_EQ(Record().writes[0].outcome, WriteOutcome::Refused);
    EXPECT_EQ(Record().writes[0].reason, "устройство отказало в записи");
    EXPECT_EQ(Record().writes[1].outcome, WriteOutcome::Refused);
    EXPECT_EQ(Record().writes[1].reason, "несуществующая или запрещённая команда");
    EXPECT_EQ(Record().writes[2].outcome, WriteOutcome::Refused);
    EXPECT_EQ(Record().writes[2].reason, "несовпадение контрольной суммы");
    EXPECT_EQ(Record().writes[3].outcome, WriteOutcome::NoAnswer);
}

// The status poll goes out between the write and its answer; its reply counts only as a status
// answer, and the later $RZSF still confirms the phone write.
TEST_F(RecorderTest, ThePollDoesNotEndTheWaitOfAWrite)
{
    recorder_.OnSent(Wire("!RZSF1891234567810"));
    recorder_.OnSent(Wire("!RZST"));
    recorder_.OnReply(Reply("$RZST00103000\rD261212,17\r"));
    recorder_.OnReply(Reply("$RZSF"));
    ASSERT_EQ(Record().writes.size(), 1u);
    EXPECT_EQ(Record().writes[0].outcome, WriteOutcome::Confirmed);
}

TEST_F(RecorderTest, SensorUnitWritesAreDecidedByTheUnitsAnswer)
{
    recorder_.OnSent(Wire(FrameSensorCommand(CalibrationWriteCommand(1, "01.250"))));
    recorder_.OnReply(Reply("$~000D101.250"));
    recorder_.OnSent(Wire(FrameSensorCommand(DiscreteWriteCommand({0, 1, 0, 1, 0}))));
    // $~N refuses the unit write with the reason that the unit is absent.
    recorder_.OnReply(Reply("$~N"));

    ASSERT_EQ(Record().writes.size(), 2u);
    // The recorded command is the unframed sensor command with a leading "!", not the framed wire
    // text.
    EXPECT_EQ(Record().writes[0].command, "!" + CalibrationWriteCommand(1, "01.250"));
    EXPECT_EQ(Record().writes[0].outcome, WriteOutcome::Confirmed);
    EXPECT_EQ(Record().writes[1].outcome, WriteOutcome::Refused);
    EXPECT_EQ(Record().writes[1].reason, "устройство отсутствует");
}

// Two status replies against the local clock: 10:35:00 at 10:30:00 gives +300 seconds, then
// 10:30:02 at 10:30:04 gives -2.
TEST_F(RecorderTest, StatusAnswersLeaveTheChecks)
{
    // The device clock five minutes ahead; then corrected.
    recorder_.OnReply(Reply("$RZST01103500\rD261212,12\r"));
    clock_.Set(LocalTime{2026, 12, 12, 10, 30, 4});
    recorder_.OnReply(Reply("$RZST00103002\r5000 M012.34o000.00o000.00o000.00o000.00000000000000000000000010100000000\r"
                            "D261212,20\r"));

    // The first and last offsets are kept apart so a clock corrected during the session shows in
    // both; the signal values after the comma, 12 then 20, give a minimum of 12, a maximum of 20
    // and a current value of 20.
    const StatusChecks& s = Record().status;
    EXPECT_EQ(s.replies, 2);
    EXPECT_EQ(s.firstClockOffset, 300);
    EXPECT_EQ(s.lastClockOffset, -2);
    EXPECT_EQ(s.deviceClock, "12.12.26 10:30:02");
    EXPECT_EQ(s.signal, 20);
    EXPECT_EQ(s.signalMin, 12);
    EXPECT_EQ(s.signalMax, 20);
    EXPECT_EQ(s.guard, Lamp::Green);
    EXPECT_EQ(s.power, Lamp::Green);
    ASSERT_TRUE(s.sensor);
    EXPECT_EQ(s.sensor->analog[0].value, "12.34");
    EXPECT_TRUE(Record().writes.empty());
}

// The first digit after RZCW picks the key from 0, so 1 is key 2 and 0 is key 1; the second digit
// turns it on or off. A trailing Y marks it done, N marks it not done, and an unanswered key test
// is still recorded without a done verdict.
TEST_F(RecorderTest, KeyTestsGetTheirVerdict)
{
    recorder_.OnSent(Wire("!RZCW11"));
    recorder_.OnReply(Reply("$RZCW11Y"));
    recorder_.OnSent(Wire("!RZCW00"));
    recorder_.OnReply(Reply("$RZCW00N"));
    recorder_.OnSent(Wire("!RZCW01"));

    ASSERT_EQ(Record().keys.size(), 3u);
    EXPECT_EQ(Record().keys[0].key, 2);
    EXPECT_TRUE(Record().keys[0].on);
    EXPECT_EQ(Record().keys[0].done, true);
    EXPECT_EQ(Record().keys[1].key, 1);
    EXPECT_FALSE(Record().keys[1].on);
    EXPECT_EQ(Record().keys[1].done, false);
    EXPECT_FALSE(Record().keys[2].done);
    EXPECT_TRUE(Record().writes.empty());
}

// A send before Start leaves no write, and a second Start clears the writes and note and takes the
// new port.
TEST(RecorderStartTest, NothingIsKeptBeforeTheStartAndAStartForgetsTheLastSession)
{
    SessionRecorder recorder;
    recorder.OnSent(Wire("!RZSR2"));
    EXPECT_TRUE(recorder.Record().writes.empty());
    recorder.Start("a");
    recorder.OnSent(Wire("!RZSR2"));
    recorder.SetNote("note");
    recorder.Start("b");
    EXPECT_TRUE(recorder.Record().writes.empty());
    EXPECT_TRUE(recorder.Record().note.empty());
    EXPECT_EQ(recorder.Record().port, "b");
}

// The year boundary: 31.12.26 23:59:58 to 1 January 2027 00:00:01 is 3 seconds, so the two-digit
// year 26 is read as 2026. A missing seconds field, a non-digit or month 13 gives nothing.
TEST(DeviceClockTest, OnlyAWholeClockCounts)
{
    const auto t = ParseDeviceClock("31.12.26 23:59:58");
    ASSERT_TRUE(t);
    EXPECT_EQ(SecondsBetween(*t, LocalTime{2027, 1, 1, 0, 0, 1}), 3);
    EXPECT_FALSE(ParseDeviceClock("31.12.26 23:59"));
    EXPECT_FALSE(ParseDeviceClock("3a.12.26 23:59:58"));
    EXPECT_FALSE(ParseDeviceClock("31.13.26 23:59:58"));
}

}  // namespace
}  // namespace rzk::test

namespace rzk::test {
namespace {

// A group is taken into the initial snapshot only when it is read before any write to it. Mode
// keeps its first read value 0. Transfer modes, written first, stay NotRead. The allowed commands
// are kept by number, 1 before 2, although 2 was read first. A refused read leaves the group
// Refused together with its answer.
TEST_F(RecorderTest, GroupsAreKeptAsFirstReadBeforeAnyWrite)
{
    recorder_.OnSent(Wire("!RZSr"));
    recorder_.OnReply(Reply("$RZSr0"));
    recorder_.OnSent(Wire("!RZSR1"));
    recorder_.OnReply(Reply("$RZSR1"));
    recorder_.OnSent(Wire("!RZSr"));
    recorder_.OnReply(Reply("$RZSr1"));
    // Written before it was read: the later read is no first read.
    recorder_.OnSent(Wire("!RZCR0123"));
    recorder_.OnReply(Reply("$RZCR0123"));
    recorder_.OnSent(Wire("!RZCr"));
    recorder_.OnReply(Reply("$RZCr0123"));
    // A group read in several exchanges keeps each as first answered.
    recorder_.OnSent(Wire("!RZCu2"));
    recorder_.OnReply(Reply("$RZCu2STATUS"));
    recorder_.OnSent(Wire("!RZCu1"));
    recorder_.OnReply(Reply("$RZCu1START;STOP"));
    // A refused read.
    recorder_.OnSent(Wire("!RZCf<brn>"));
    recorder_.OnReply(Reply("$RZCZ"));

    const SettingsSnapshot& first = Record().initial;
    const SettingsGroup& mode = first.Group(SettingsGroupId::Mode);
    EXPECT_EQ(mode.state, GroupState::Read);
    ASSERT_TRUE(mode.Field("mode"));
    EXPECT_EQ(*mode.Field("mode"), "0");
    EXPECT_EQ(first.Group(SettingsGroupId::TransferModes).state, GroupState::NotRead);
    const SettingsGroup& allowed = first.Group(SettingsGroupId::AllowedCommands);
    ASSERT_EQ(allowed.fields.size(), 2u);
    EXPECT_EQ(allowed.fields[0], (SettingsField{"1", "START;STOP"}));
    EXPECT_EQ(allowed.fields[1], (SettingsField{"2", "STATUS"}));
    EXPECT_EQ(first.Group(SettingsGroupId::Drainage).state, GroupState::Refused);
    EXPECT_EQ(first.Group(SettingsGroupId::Drainage).answer, "$RZCZ");
}

}  // namespace
}  // namespace rzk::test
