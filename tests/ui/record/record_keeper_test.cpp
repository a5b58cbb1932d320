// The record kept across breaks in the connection: the port opening again
// (by itself, by the reconnect button or by a second "Пуск") continues the
// record and marks the break; another device answering on the port makes
// the keeper ask before it starts a new record, and "Нет" keeps the old one.
// The link's traffic is played into the keeper through the link's signals.
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "link/record_collector.h"
#include "protocol/frame.h"
#include "scratch_settings.h"
#include "ui/controls/alerts.h"
#include "ui/record/record_keeper.h"

namespace rzk::test {
namespace {

const std::string kVersion = "RZK65 v3.05 MERAN";
const std::string kPhones = "8912345678911\r8000000000000\r89031234567\r80000000000\r80000000000\r";

class RecordKeeperTest : public ::testing::Test {
protected:
    void Open() { emit link_.StateChanged(LinkState::Idle); }
    void Break(LinkState how) { emit link_.StateChanged(how); }
    void Sent(const std::string& text) { emit link_.Sent(AddChecksum(text)); }
    void Reply(const std::string& text) { emit link_.ReplyReceived(text + HexByte(Checksum(text))); }
    // The first answers after the handshake: the version, then the numbers
    // (the keeper's question comes once the reply's handling is over).
    void Identify(const std::string& version, const std::string& phones)
    {
        Sent("!RZSV");
        Reply("$RZSV" + version + std::string(1, '\0'));
        Sent("!RZSf");
        Reply("$RZSf" + phones);
        QTest::qWait(1);
    }
    // A session's work: the mode read, then written and confirmed.
    void Work()
    {
        Sent("!RZSr");
        Reply("$RZSr0");
        Sent("!RZSR1");
        Reply("$RZSR1");
    }
    int Questions() const
    {
        int n = 0;
        for (const Alert& a : alerts_.All())
            n += a.kind == AlertKind::Question;
        return n;
    }
    const SessionRecord& Record() const { return keeper_.Record(); }

    ScratchSettings settings_;
    FixedClock clock_{LocalTime{2026, 12, 12, 10, 0, 0}};
    AlertRecorder alerts_;
    RzkLink link_;
    TRecordKeeper keeper_{link_};
};

TEST_F(RecordKeeperTest, AReopenContinuesTheRecordAndMarksTheBreak)
{
    for (const LinkState how : {LinkState::Lost, LinkState::Closed}) {
        keeper_.StartNewRecord();  // with the port closed: the next opening begins one
        QSignalSpy started(&keeper_, &TRecordKeeper::RecordStarted);
        Open();
        Identify(kVersion, kPhones);
        Work();
        keeper_.Recorder().SetNote("Насос 2 проверен");
        clock_.Set(LocalTime{2026, 12, 12, 10, 5, 0});
        Break(how);
        clock_.Set(LocalTime{2026, 12, 12, 10, 6, 0});
        Open();
        Identify(kVersion, kPhones);
        Sent("!RZSr");
        Reply("$RZSr1");

        EXPECT_EQ(started.count(), 1);
        EXPECT_EQ(Questions(), 0);
        ASSERT_EQ(Record().writes.size(), 1u);
        EXPECT_EQ(Record().writes[0].outcome, WriteOutcome::Confirmed);
        EXPECT_EQ(Record().note, "Насос 2 проверен");
        // Read first before the write, not after the reopening.
        ASSERT_TRUE(Record().initial.Group(SettingsGroupId::Mode).Field("mode"));
        EXPECT_EQ(*Record().initial.Group(SettingsGroupId::Mode).Field("mode"), "0");
        ASSERT_EQ(Record().links.size(), 2u);
        EXPECT_EQ(Record().links[0].kind, how == LinkState::Lost ? LinkEventKind::Lost : LinkEventKind::Closed);
        EXPECT_EQ(Record().links[0].time.minute, 5);
        EXPECT_EQ(Record().links[1].kind, LinkEventKind::Restored);
        EXPECT_EQ(Record().links[1].time.minute, 6);
        const QString html = keeper_.Html();
        EXPECT_TRUE(html.contains(QStringLiteral("12.12.2026, 10:05:00</td><td>Связь прервана")));
        EXPECT_TRUE(html.contains(QStringLiteral("12.12.2026, 10:06:00</td><td>Связь восстановлена")));
        Break(LinkState::Closed);
    }
}

TEST_F(RecordKeeperTest, AnotherVersionAsksAndNoKeepsTheRecord)
{
    Open();
    Identify(kVersion, kPhones);
    Work();
    Break(LinkState::Lost);
    Open();
    Identify("RZK65 v4.00", kPhones);

    ASSERT_EQ(Questions(), 1);
    EXPECT_TRUE(alerts_.Last().contains(QStringLiteral("другая версия")));
    EXPECT_EQ(Record().writes.size(), 1u);
    EXPECT_EQ(Record().version, kVersion);
    // The answer stands: the same device again asks nothing more.
    Break(LinkState::Lost);
    Open();
    Identify("RZK65 v4.00", kPhones);
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(Record().writes.size(), 1u);
}

TEST_F(RecordKeeperTest, OtherNumbersAndYesStartANewRecordFromTheReopening)
{
    Open();
    Identify(kVersion, kPhones);
    Work();
    // A number written and confirmed is the device's number from then on.
    Sent("!RZSF384951234567");
    Reply("$RZSF");
    const std::string written = "8912345678911\r8000000000000\r84951234567\r80000000000\r80000000000\r";
    Break(LinkState::Closed);
    Open();
    Identify(kVersion, written);
    EXPECT_EQ(Questions(), 0);

    alerts_.SetAnswer(true);
    QSignalSpy started(&keeper_, &TRecordKeeper::RecordStarted);
    Break(LinkState::Closed);
    clock_.Set(LocalTime{2026, 12, 12, 11, 0, 0});
    Open();
    Identify(kVersion, "8111111111111\r" + written);

    ASSERT_EQ(Questions(), 1);
    EXPECT_TRUE(alerts_.Last().contains(QStringLiteral("другие номера телефонов")));
    ASSERT_EQ(started.count(), 1);
    EXPECT_TRUE(started[0][0].toBool());
    EXPECT_TRUE(Record().started);
    EXPECT_TRUE(Record().writes.empty());
    EXPECT_TRUE(Record().links.empty());
    EXPECT_EQ(Record().startedAt.hour, 11);
    EXPECT_EQ(Record().version, kVersion);  // read after the reopening
}

TEST_F(RecordKeeperTest, WithNobodyToAskTheCollectorKeepsItsRecord)
{
    TRecordCollector alone(link_);
    Open();
    Identify(kVersion, kPhones);
    Work();
    Break(LinkState::Lost);
    Open();
    Identify("RZK65 v4.00", kPhones);
    Sent("!RZSR0");
    Reply("$RZSR0");

    ASSERT_EQ(alone.Record().writes.size(), 2u);
    EXPECT_EQ(alone.Record().version, kVersion);
    EXPECT_EQ(alone.Recorder().OtherDevice(), OtherDeviceReason::None) << "the device on the port was taken";
    EXPECT_EQ(Questions(), 1) << "the keeper's own collector asked";
}

}  // namespace
}  // namespace rzk::test
