// The register on SQLite and on PostgreSQL alike: an entry comes back as it
// went in and is stored once, the searches find what they should, the schema
// refuses a newer register and rolls a failed migration back, and two writers
// at once lose nothing.
#include <QFile>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <thread>

#include "register/register_schema.h"
#include "register/register_store.h"
#include "register_fixture.h"

namespace rzk::test {
namespace {

[[maybe_unused]] auto* const pgEnvironment = ::testing::AddGlobalTestEnvironment(new PgServerEnvironment);

using StoreTest = RegisterOnBoth;

// The register's database reached past the store (connection "raw"), to
// put it in a state the store would never leave it in.
QSqlDatabase RawDatabase(Backend backend, const RegisterConfig& config)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(
        backend == Backend::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), QStringLiteral("raw"));
    if (backend == Backend::Sqlite)
        QDir().mkpath(QFileInfo(config.sqlitePath).absolutePath());
    db.setDatabaseName(backend == Backend::Sqlite ? config.sqlitePath : config.database);
    db.setHostName(config.host);
    db.setUserName(config.user);
    return db;
}

TEST_P(StoreTest, EntryComesBackWhole_AndIsStoredOnce)
{
    RegisterStore store;
    ASSERT_TRUE(store.Open(config_)) << store.Error().toStdString();
    RegisterEntry entry = Session(QStringLiteral("Водозабор №3"), {QStringLiteral("9161234567")},
                                  QStringLiteral("RZK65 v3.05"), QStringLiteral("2026-12-01 09:15:00"));
    entry.note = QStringLiteral("строка\nвторая, с «кавычками» и \"");
    ASSERT_EQ(store.Add(entry), RegisterStore::Added::Stored) << store.Error().toStdString();
    EXPECT_EQ(store.Add(entry), RegisterStore::Added::AlreadyThere);

    const auto all = store.Search({});
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 1);
    const auto back = store.Entry(all->first().id);
    ASSERT_TRUE(back) << store.Error().toStdString();
    entry.id = all->first().id;
    EXPECT_EQ(*back, entry);
    EXPECT_EQ(all->first().phones, QStringList{QStringLiteral("9161234567")});
    EXPECT_EQ(all->first().refused, 1);
    EXPECT_FALSE(store.Entry(entry.id + 1000));

    // The session went on: a later revision replaces the entry, writes and
    // numbers included; an earlier one arriving late changes nothing.
    RegisterEntry later = entry;
    later.revision = 3;
    later.note = QStringLiteral("после второго Пуска");
    later.writes.removeLast();
    later.finalSettings = SettingsText({QStringLiteral("9031112233")});
    ASSERT_EQ(store.Add(later), RegisterStore::Added::Stored) << store.Error().toStdString();
    RegisterEntry earlier = entry;
    earlier.revision = 2;
    EXPECT_EQ(store.Add(earlier), RegisterStore::Added::AlreadyThere);
    const auto again = store.Search({});
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 1);
    EXPECT_EQ(again->first().phones, QStringList{QStringLiteral("9031112233")});
    RegisterQuery byOldNumber;
    byOldNumber.phone = QStringLiteral("9161234567");
    EXPECT_EQ(store.Search(byOldNumber)->size(), 0);
    EXPECT_EQ(store.Entry(entry.id), later);
}

TEST_P(StoreTest, SearchesFindTheirSessions)
{
    RegisterStore store;
    ASSERT_TRUE(store.Open(config_)) << store.Error().toStdString();
    const QList<RegisterEntry> sessions = {
        Session(QStringLiteral("Водозабор Северный"), {QStringLiteral("9161234567")}, QStringLiteral("v3.05"),
                QStringLiteral("2026-11-01 10:00:00")),
        Session(QStringLiteral("  водозабор   северный "), {QStringLiteral("9161234567"), QStringLiteral("9030000001")},
                QStringLiteral("v3.06"), QStringLiteral("2026-12-01 10:00:00")),
        Session(QStringLiteral("Водоканал"), {QStringLiteral("9261112233")}, QStringLiteral("v3.05"),
                QStringLiteral("2026-12-02 23:59:59")),
        Session(QString(), {QStringLiteral("9261112233")}, QStringLiteral("v2.10"),
                QStringLiteral("2026-12-03 00:00:00")),
        Session(QString(), {QStringLiteral("9261112233")}, QStringLiteral("v2.10"),
                QStringLiteral("2026-12-04 08:00:00")),
    };
    ASSERT_EQ(store.AddAll(sessions), 5) << store.Error().toStdString();
    auto times = [&](const RegisterQuery& query) {
        QStringList out;
        const auto rows = store.Search(query);
        EXPECT_TRUE(rows) << store.Error().toStdString();
        for (const RegisterSummary& row : rows.value_or(QList<RegisterSummary>{}))
            out << row.time.toString(QStringLiteral("MM-dd"));
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        const char* name;
        RegisterQuery query;
        QString expected;  // newest first
    };
    const Case cases[] = {
        {"site prefix, any case", {.site = QStringLiteral("ВОДОЗАБОР")}, QStringLiteral("12-01 11-01")},
        {"site prefix wider", {.site = QStringLiteral("вод")}, QStringLiteral("12-02 12-01 11-01")},
        {"site not a prefix", {.site = QStringLiteral("северный")}, QString()},
        {"phone in any form", {.phone = QStringLiteral("+7 (926) 111-22-33")}, QStringLiteral("12-04 12-03 12-02")},
        {"second number", {.phone = QStringLiteral("89030000001")}, QStringLiteral("12-01")},
        {"version", {.version = QStringLiteral("v3.05")}, QStringLiteral("12-02 11-01")},
        {"days, both ends included",
         {.from = QDate(2026, 12, 1), .to = QDate(2026, 12, 3)},
         QStringLiteral("12-03 12-02 12-01")},
        {"site and version",
         {.site = QStringLiteral("вод"), .version = QStringLiteral("v3.05")},
         QStringLiteral("12-02 11-01")},
        {"limit", {.limit = 2}, QStringLiteral("12-04 12-03")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(times(c.query), c.expected) << c.name;

    // A device's history: the same site in any spelling; without a site, the same numbers.
    EXPECT_EQ(DeviceKey(sessions[0]), DeviceKey(sessions[1]));
    EXPECT_EQ(times({.deviceKey = DeviceKey(sessions[1])}), QStringLiteral("12-01 11-01"));
    EXPECT_EQ(times({.deviceKey = DeviceKey(sessions[3])}), QStringLiteral("12-04 12-03"));
}

TEST_P(StoreTest, NewerRegisterIsRefusedAndLeftAlone)
{
    {
        RegisterStore store;
        ASSERT_TRUE(store.Open(config_)) << store.Error().toStdString();
        ASSERT_EQ(store.Add(Session(QStringLiteral("Объект"), {}, QStringLiteral("v1"),
                                    QStringLiteral("2026-12-01 10:00:00"))),
                  RegisterStore::Added::Stored);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            GetParam() == Backend::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), QStringLiteral("raw"));
        db.setDatabaseName(GetParam() == Backend::Sqlite ? config_.sqlitePath : config_.database);
        db.setHostName(config_.host);
        db.setUserName(config_.user);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(QSqlQuery(db).exec(
            QStringLiteral("UPDATE register_schema SET version = %1").arg(kRegisterSchemaVersion + 1)));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    RegisterStore store;
    EXPECT_FALSE(store.Open(config_));
    EXPECT_TRUE(store.Error().contains(QStringLiteral("более новая версия программы"))) << store.Error().toStdString();
    EXPECT_FALSE(store.IsOpen());
}

TEST_P(StoreTest, FailedMigrationLeavesTheRegisterAsItWas)
{
    RegisterStore probe;  // makes the database or file, then the obstacle
    {
        QSqlDatabase db = RawDatabase(GetParam(), config_);
        ASSERT_TRUE(db.open());
        // A table in the way of the first migration's last table.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE session_phones (x INTEGER)")));
        EXPECT_FALSE(PrepareRegisterSchema(db).isEmpty());
        QString error;
        EXPECT_EQ(RegisterSchemaVersionOf(db, &error), 0);
        QSqlQuery query(db);
        EXPECT_FALSE(query.exec(QStringLiteral("SELECT count(*) FROM sessions")));  // rolled back
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

TEST_P(StoreTest, ARegisterOfTheFirstVersionMovesUpWithItsSessions)
{
    {
        QSqlDatabase db = RawDatabase(GetParam(), config_);
        ASSERT_TRUE(db.open());
        ASSERT_EQ(PrepareRegisterSchema(db, 1), QString());
        // A session as the first version kept it.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral(
            "INSERT INTO sessions (uuid, started_at, engineer, site, site_key, port, adapter, version, phones, "
            "device_key, initial_settings, final_settings, checks, note, write_count, refused_count) VALUES "
            "('0d9f3c1e-5b7a-4c2e-9f00-1a2b3c4d5e6f', '2026-11-01 10:00:00', 'Иванов', 'Насосная', 'насосная', "
            "'ttyUSB0', '', 'v3.05', '', "
            "'site:насосная', '', '', '', '', 0, 0)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));

    RegisterStore store;
    ASSERT_TRUE(store.Open(config_)) << store.Error().toStdString();
    const auto old = store.EntryByUuid(QStringLiteral("0d9f3c1e-5b7a-4c2e-9f00-1a2b3c4d5e6f"));
    ASSERT_TRUE(old) << store.Error().toStdString();
    EXPECT_EQ(old->site, QStringLiteral("Насосная"));
    EXPECT_EQ(old->revision, 0);
    RegisterEntry later = *old;
    later.revision = 1;
    later.note = QStringLiteral("дописано");
    EXPECT_EQ(store.Add(later), RegisterStore::Added::Stored) << store.Error().toStdString();
    EXPECT_EQ(store.EntryByUuid(QStringLiteral("0d9f3c1e-5b7a-4c2e-9f00-1a2b3c4d5e6f"))->note,
              QStringLiteral("дописано"));
}

TEST_P(StoreTest, TwoWritersAtOnceLoseNothing)
{
    constexpr int kEach = 40;
    auto writer = [this](int who, int* stored) {
        RegisterStore store;
        if (!store.Open(config_))
            return;
        for (int i = 0; i < kEach; ++i)
            *stored += store.Add(Session(QStringLiteral("Объект %1").arg(who), {}, QStringLiteral("v1"),
                                         QStringLiteral("2026-12-01 10:00:%1").arg(i, 2, 10, QLatin1Char('0')))) ==
                       RegisterStore::Added::Stored;
    };
    int first = 0;
    int second = 0;
    std::thread a(writer, 1, &first);
    std::thread b(writer, 2, &second);
    a.join();
    b.join();
    EXPECT_EQ(first, kEach);
    EXPECT_EQ(second, kEach);
    RegisterStore store;
    ASSERT_TRUE(store.Open(config_));
    const auto all = store.Search({});
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2 * kEach);
}

INSTANTIATE_TEST_SUITE_P(Register, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST(RegisterFile, MadeOnFirstUse_DamagedOneIsRefusedWithAClearMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a/b/register.sqlite"));
    {
        RegisterStore store;
        ASSERT_TRUE(store.Open(SqliteRegisterConfig(path))) << store.Error().toStdString();
    }
    EXPECT_TRUE(QFile::exists(path));

    const QString damaged = dir.filePath(QStringLiteral("damaged.sqlite"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray junk = QByteArray("это не база данных").repeated(400);
    file.write(junk);
    file.close();
    RegisterStore store;
    EXPECT_FALSE(store.Open(SqliteRegisterConfig(damaged)));
    EXPECT_TRUE(store.Error().contains(QStringLiteral("повреждён или не является журналом")))
        << store.Error().toStdString();
    EXPECT_FALSE(store.Search({}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), junk);  // left as it was
}

}  // namespace
}  // namespace rzk::test
