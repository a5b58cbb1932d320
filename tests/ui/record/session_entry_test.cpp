// A session's record as the register keeps it: device texts decoded, each
// write's verdict as a word, the checks as lines; a session too long for an
// entry still makes one, and a session in which nothing happened makes none.
#include <gtest/gtest.h>

#include <QUuid>

#include "link/session_entry.h"
#include "link/session_record.h"

namespace rzk::test {
namespace {

constexpr LocalTime kAt{2026, 12, 12, 10, 30, 0};

RecordedWrite Write(const std::string& what, const std::string& command, WriteOutcome outcome)
{
    return {kAt, what, command, outcome, "", ""};
}

TEST(SessionEntryTest, TheRecordInDisplayForm)
{
    SessionRecord record;
    record.started = true;
    record.startedAt = kAt;
    record.port = "/dev/ttyUSB0";
    record.version = "RZK65 v3.05 \xcc\xc5\xd0\xc0\xcd";  // "МЕРАН" in Windows-1251
    record.writes = {Write("Режим работы", "!RZSR1", WriteOutcome::Confirmed),
                     Write("Параметры FTP", "!RZCF<ftp><user>\xc8\xe2\xe0\xed\r</ftp>", WriteOutcome::Refused),
                     Write("Номер телефона 3", "!RZSF3849512345670", WriteOutcome::NoAnswer)};
    record.status.replies = 2;
    record.status.first = kAt;
    record.status.last = kAt;
    record.status.signal = 17;
    record.status.signalMin = 15;
    record.status.signalMax = 21;
    record.status.guard = Lamp::Green;
    record.keys = {KeyTest{kAt, 1, true, true}};
    record.note = "Насос 2 не подключён";

    const RegisterEntry entry = SessionEntry(
        record, {QString(), 3, QStringLiteral(" Петров "), QStringLiteral("Насосная"), QStringLiteral("FT232R")});
    EXPECT_FALSE(QUuid::fromString(entry.uuid).isNull());
    EXPECT_EQ(entry.revision, 3);
    EXPECT_EQ(entry.engineer, QStringLiteral("Петров"));
    EXPECT_EQ(entry.site, QStringLiteral("Насосная"));
    EXPECT_EQ(entry.adapter, QStringLiteral("FT232R"));
    EXPECT_EQ(entry.time, QDateTime(QDate(2026, 12, 12), QTime(10, 30, 0)));
    EXPECT_EQ(entry.version, QStringLiteral("RZK65 v3.05 МЕРАН"));
    ASSERT_EQ(entry.writes.size(), 3);
    EXPECT_EQ(entry.writes[0].outcome, QStringLiteral("confirmed"));
    EXPECT_EQ(entry.writes[1].outcome, QStringLiteral("refused"));
    EXPECT_EQ(entry.writes[2].outcome, QStringLiteral("no-answer"));
    EXPECT_EQ(entry.writes[1].command, QStringLiteral("!RZCF<ftp><user>Иван\r</ftp>"));
    EXPECT_EQ(entry.writes[2].what, QStringLiteral("Номер телефона 3"));
    const QStringList checks = entry.checks.split(QLatin1Char('\n'));
    EXPECT_TRUE(checks.contains(QStringLiteral("Уровень сигнала GSM: 17 из 31 (за сеанс от 15 до 21)")))
        << entry.checks.toStdString();
    EXPECT_TRUE(checks.contains(QStringLiteral("Охрана: зелёный")));
    EXPECT_TRUE(checks.contains(QStringLiteral("Ключ 1: включить (10:30:00): выполнено")));
    EXPECT_EQ(entry.note, QStringLiteral("Насос 2 не подключён"));
    EXPECT_TRUE(entry.initialSettings.startsWith(QStringLiteral("#"))) << entry.initialSettings.left(80).toStdString();
    EXPECT_TRUE(entry.finalSettings.isEmpty());
    EXPECT_EQ(RegisterEntryProblem(entry), QString());
}

TEST(SessionEntryTest, ALongSessionStillMakesAnEntry)
{
    SessionRecord record;
    record.started = true;
    for (int i = 0; i < kRegisterMaxWrites + 5; ++i)
        record.writes.push_back(Write("Режим работы", "!RZSR" + std::to_string(i % 2), WriteOutcome::Confirmed));
    record.writes[5].what = "Пятая";
    record.note = std::string(3 << 20, 'x');  // a paste of 3 MB
    const RegisterEntry entry = SessionEntry(record, {});
    EXPECT_EQ(RegisterEntryProblem(entry), QString());
    ASSERT_EQ(entry.writes.size(), kRegisterMaxWrites);
    EXPECT_EQ(entry.writes.first().what, QStringLiteral("Пятая"));
    EXPECT_TRUE(entry.note.endsWith(QStringLiteral("Записей в сеансе 10005; в журнале последние 10000.")));
    EXPECT_TRUE(entry.note.contains(QStringLiteral("x […]")));
}

TEST(SessionEntryTest, OnlyASessionInWhichSomethingHappenedIsKept)
{
    SessionRecord record;
    record.version = "RZK65 v3.05";
    EXPECT_FALSE(SessionWorthKeeping(record));  // never started
    record.started = true;
    record.version.clear();
    EXPECT_FALSE(SessionWorthKeeping(record));  // "Пуск", and no answer
    record.version = "RZK65 v3.05";
    EXPECT_TRUE(SessionWorthKeeping(record));
    record.version.clear();
    record.writes.push_back(Write("Режим работы", "!RZSR1", WriteOutcome::NoAnswer));
    EXPECT_TRUE(SessionWorthKeeping(record));
}

}  // namespace
}  // namespace rzk::test
