// The writer thread: the server stopped in the middle of a session keeps the
// entries in the local queue and sends them when it is back, each once; an
// entry sent just before a crash and still in the queue is not stored twice.
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "register/register_queue.h"
#include "register/register_writer.h"
#include "register_fixture.h"

namespace rzk::test {
namespace {

int Count(const RegisterConfig& config)
{
    RegisterStore store;
    if (!store.Open(config))
        return -1;
    const auto rows = store.Search({});
    return rows ? static_cast<int>(rows->size()) : -1;
}

RegisterWriter::Options WriterOptions(const RegisterConfig& config, const QTemporaryDir& dir)
{
    RegisterWriter::Options options;
    options.config = config;
    options.queuePath = dir.filePath(QStringLiteral("queue.jsonl"));
    options.retryMs = 100;
    return options;
}

TEST(RegisterWriterTest, ServerStoppedMidSession_EntriesWaitAndAreSentOnceItIsBack)
{
    PgServer& server = SharedPgServer();
    if (!server.Running() && !server.Start())
        GTEST_SKIP() << server.Why().toStdString();
    const RegisterConfig config = server.NewDatabase();
    QTemporaryDir dir;
    RegisterWriter writer(WriterOptions(config, dir));
    QSignalSpy waiting(&writer, &RegisterWriter::WaitingChanged);
    QSignalSpy problems(&writer, &RegisterWriter::Problem);
    writer.Start();

    ASSERT_TRUE(
        writer.Submit(Session(QStringLiteral("А"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.Waiting() == 0; }, 10000));
    ASSERT_EQ(Count(config), 1);

    ASSERT_TRUE(server.Stop());
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(writer.Submit(
            Session(QStringLiteral("А"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:0%1:00").arg(i))));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return RegisterQueueFile(dir.filePath(QStringLiteral("queue.jsonl"))).ReadAll().size() == 3; }, 15000));
    EXPECT_EQ(writer.Waiting(), 3);
    EXPECT_FALSE(problems.isEmpty());
    EXPECT_EQ(waiting.last().first().toInt(), 3);

    ASSERT_TRUE(server.Start());
    writer.RetryNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.Waiting() == 0; }, 15000));
    EXPECT_EQ(Count(config), 4);
    EXPECT_EQ(waiting.last().first().toInt(), 0);
    EXPECT_TRUE(RegisterQueueFile(dir.filePath(QStringLiteral("queue.jsonl"))).ReadAll().isEmpty());
}

TEST(RegisterWriterTest, ASessionHandedOverAThousandTimesWaitsOnceAndArrivesAtItsLast)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RegisterConfig config = SqliteRegisterConfig(dir.filePath(QStringLiteral("register.sqlite")));
    RegisterWriter::Options options = WriterOptions(config, dir);
    options.maxPending = 4;
    RegisterWriter writer(options);
    QSignalSpy problems(&writer, &RegisterWriter::Problem);
    const RegisterEntry other =
        Session(QStringLiteral("А"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 09:00:00"));
    ASSERT_TRUE(writer.Submit(other));
    RegisterEntry entry = Session(QStringLiteral("Б"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00"));
    for (int revision = 1; revision <= 1000; ++revision) {
        entry.revision = revision;
        entry.note = QStringLiteral("ревизия %1").arg(revision);
        ASSERT_TRUE(writer.Submit(entry)) << revision;
    }
    EXPECT_EQ(writer.Waiting(), 2);
    EXPECT_EQ(problems.count(), 0);
    writer.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.Waiting() == 0; }, 10000));
    RegisterStore store;
    ASSERT_TRUE(store.Open(config));
    EXPECT_EQ(store.EntryByUuid(entry.uuid)->note, QStringLiteral("ревизия 1000"));
    EXPECT_EQ(store.Search({})->size(), 2);
}

using WriterOnBoth = RegisterOnBoth;

TEST_P(WriterOnBoth, EntryAlreadySentBeforeACrashIsNotStoredTwice)
{
    const RegisterEntry sent =
        Session(QStringLiteral("Б"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00"));
    const RegisterEntry unsent =
        Session(QStringLiteral("Б"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-02 10:00:00"));
    {
        RegisterStore store;
        ASSERT_TRUE(store.Open(config_)) << store.Error().toStdString();
        ASSERT_EQ(store.Add(sent), RegisterStore::Added::Stored);
    }
    QTemporaryDir dir;
    {
        // The queue as a crash left it: the sent entry still there, a line cut short.
        RegisterQueueFile queue(dir.filePath(QStringLiteral("queue.jsonl")));
        ASSERT_TRUE(queue.Lock());
        ASSERT_TRUE(queue.Append(sent));
        ASSERT_TRUE(queue.Append(unsent));
        QFile file(dir.filePath(QStringLiteral("queue.jsonl")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("{\"uuid\":\"cut");
    }
    RegisterWriter writer(WriterOptions(config_, dir));
    writer.Start();
    EXPECT_EQ(writer.Waiting(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writer.Waiting() == 0; }, 10000));
    EXPECT_EQ(Count(config_), 2);
}

TEST_P(WriterOnBoth, TheLastEntryHandedOverAsTheProgramEndsReachesTheDatabase)
{
    QTemporaryDir dir;
    {
        RegisterWriter writer(WriterOptions(config_, dir));
        writer.Start();
        ASSERT_TRUE(writer.Submit(
            Session(QStringLiteral("В"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-03 10:00:00"))));
    }  // stopped at once, the entry most likely still in hand
    EXPECT_EQ(Count(config_), 1);
    EXPECT_TRUE(RegisterQueueFile(dir.filePath(QStringLiteral("queue.jsonl"))).ReadAll().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Register, WriterOnBoth, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST(RegisterQueue, BoundedInBytes_ALineCutShortDoesNotSpoilTheNext)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.jsonl"));
    const RegisterEntry entry =
        Session(QStringLiteral("В"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"uuid\":\"cut short by a cra");
    }
    RegisterQueueFile queue(path, 12 * 1024);
    ASSERT_TRUE(queue.Lock());
    EXPECT_FALSE(RegisterQueueFile(path).Lock());  // one program at a time
    int appended = 0;
    while (queue.Append(entry) && appended < 100)
        ++appended;
    EXPECT_GT(appended, 0);
    EXPECT_LT(appended, 100);
    EXPECT_LE(QFileInfo(path).size(), 12 * 1024);
    EXPECT_TRUE(queue.Error().contains(QStringLiteral("заполнена")));
    int skipped = 0;
    const QList<RegisterEntry> back = queue.ReadAll(&skipped);
    EXPECT_EQ(back.size(), appended);
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(back.first(), entry);
}

}  // namespace
}  // namespace rzk::test

namespace rzk::test {
namespace {

TEST(RegisterEntryBounds, OversizeOrBrokenEntriesAreNotTaken)
{
    QTemporaryDir dir;
    RegisterWriter writer(WriterOptions(SqliteRegisterConfig(dir.filePath(QStringLiteral("r.sqlite"))), dir));
    QSignalSpy problems(&writer, &RegisterWriter::Problem);
    RegisterEntry big = Session(QStringLiteral("Г"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00"));
    big.note = QString(kRegisterMaxText / 2 + 1, QChar(0x0416));  // two UTF-8 bytes each
    EXPECT_FALSE(writer.Submit(big));
    RegisterEntry nameless = big;
    nameless.note.clear();
    nameless.uuid = QStringLiteral("не uuid");
    EXPECT_FALSE(writer.Submit(nameless));
    EXPECT_EQ(problems.size(), 2);

    // A queue line with a field of the wrong kind is no entry.
    QJsonObject line =
        EntryToJson(Session(QStringLiteral("Г"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00")));
    EXPECT_TRUE(EntryFromJson(line));
    line.insert("writes", QJsonArray{1, 2});
    EXPECT_FALSE(EntryFromJson(line));
}

}  // namespace
}  // namespace rzk::test
