/*
 * Creates and upgrades the register's tables on SQLite or PostgreSQL. Migrations() lists each
 * version's statements for each database; PrepareRegisterSchema applies them one step at a time,
 * each in its own write transaction, and records the version reached as the single row of
 * register_schema. BeginWrite and IsPostgres pick the locking each database needs, and
 * RegisterSchemaVersionOf reads the stored version inside that transaction.
 */
#include "register/register_schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <vector>

namespace rzk {

namespace {

// One step of the schema: the statements that take the tables from version - 1 to version, in two
// lists because the dialects differ (AUTOINCREMENT against BIGSERIAL, the "C" collation).
struct Migration {
    int version;
    std::vector<const char*> sqlite;
    std::vector<const char*> postgres;
};

// Version 1: the sessions, their writes and the numbers they are found by.
// site_key and device_key hold the forms searched (register_entry.h); on
// PostgreSQL they compare byte by byte (COLLATE "C") so a prefix search
// walks the index on any server locale.
const std::vector<Migration>& Migrations()
{
    // Built once on first call; versions must run consecutively from 1, since the loop looks up
    // exactly current + 1.
    static const std::vector<Migration> migrations = {
        {1,
         {"CREATE TABLE sessions (id INTEGER PRIMARY KEY AUTOINCREMENT, uuid TEXT NOT NULL UNIQUE, "
          "started_at TEXT NOT NULL, engineer TEXT NOT NULL, site TEXT NOT NULL, site_key TEXT NOT NULL, "
          "port TEXT NOT NULL, adapter TEXT NOT NULL, version TEXT NOT NULL, phones TEXT NOT NULL, "
          "device_key TEXT NOT NULL, initial_settings TEXT NOT NULL, final_settings TEXT NOT NULL, "
          "checks TEXT NOT NULL, note TEXT NOT NULL, write_count INTEGER NOT NULL, refused_count INTEGER NOT NULL)",
          "CREATE TABLE session_writes (session_id INTEGER NOT NULL REFERENCES sessions(id), seq INTEGER NOT NULL, "
          "written_at TEXT NOT NULL, what TEXT NOT NULL, command TEXT NOT NULL, outcome TEXT NOT NULL, "
          "answer TEXT NOT NULL, reason TEXT NOT NULL, PRIMARY KEY (session_id, seq))",
          "CREATE TABLE session_phones (session_id INTEGER NOT NULL REFERENCES sessions(id), phone TEXT NOT NULL, "
          "PRIMARY KEY (phone, session_id))"},
         {"CREATE TABLE sessions (id BIGSERIAL PRIMARY KEY, uuid TEXT NOT NULL UNIQUE, "
          "started_at TEXT COLLATE \"C\" NOT NULL, engineer TEXT NOT NULL, site TEXT NOT NULL, "
          "site_key TEXT COLLATE \"C\" NOT NULL, port TEXT NOT NULL, adapter TEXT NOT NULL, "
          "version TEXT COLLATE \"C\" NOT NULL, phones TEXT NOT NULL, device_key TEXT COLLATE \"C\" NOT NULL, "
          "initial_settings TEXT NOT NULL, final_settings TEXT NOT NULL, checks TEXT NOT NULL, note TEXT NOT NULL, "
          "write_count INTEGER NOT NULL, refused_count INTEGER NOT NULL)",
          "CREATE TABLE session_writes (session_id BIGINT NOT NULL REFERENCES sessions(id), seq INTEGER NOT NULL, "
          "written_at TEXT NOT NULL, what TEXT NOT NULL, command TEXT NOT NULL, outcome TEXT NOT NULL, "
          "answer TEXT NOT NULL, reason TEXT NOT NULL, PRIMARY KEY (session_id, seq))",
          "CREATE TABLE session_phones (session_id BIGINT NOT NULL REFERENCES sessions(id), phone TEXT NOT NULL, "
          "PRIMARY KEY (phone, session_id))"}},
        // Version 2: a session still going on is handed over again as it
        // grows; each handing is a revision, and a later one replaces the
        // entry kept.
        {2,
         {"ALTER TABLE sessions ADD COLUMN revision INTEGER NOT NULL DEFAULT 0"},
         {"ALTER TABLE sessions ADD COLUMN revision INTEGER NOT NULL DEFAULT 0"}},
    };
    return migrations;
}

// The indexes the searches use; the same text on both databases.
const char* const kIndexes[] = {
    "CREATE INDEX sessions_site ON sessions (site_key, started_at)",
    "CREATE INDEX sessions_device ON sessions (device_key, started_at)",
    "CREATE INDEX sessions_version ON sessions (version, started_at)",
    "CREATE INDEX sessions_time ON sessions (started_at)",
};

QString Failed(const QSqlError& error)
{
    // Driver messages are cut to 500 characters before they go into a sentence for the user.
    return error.text().left(500);
}

}  // namespace

bool IsPostgres(const QSqlDatabase& db)
{
    // Any other driver name takes the SQLite path in BeginWrite and PrepareRegisterSchema.
    return db.driverName() == QLatin1String("QPSQL");
}

bool BeginWrite(QSqlDatabase& db)
{
    if (IsPostgres(db))
        return db.transaction();
    QSqlQuery query(db);
    return query.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

int RegisterSchemaVersionOf(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    // error must point to a string: it is written whenever the query fails.
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM register_schema")) || !query.next()) {
        *error = Failed(query.lastError());
        return -1;
    }
    // MAX over an empty table yields NULL, read as version 0: the table exists but no migration
    // has run.
    return query.value(0).isNull() ? 0 : query.value(0).toInt();
}

QString PrepareRegisterSchema(QSqlDatabase& db, int upTo)
{
    const bool postgres = IsPostgres(db);
    {
        QSqlQuery query(db);
        // This runs before the loop's transaction, so the table exists by the time the loop locks
        // and reads it.
        if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS register_schema (version INTEGER NOT NULL)"))) {
            // Two programs making the table at once on PostgreSQL: one of
            // them is told the type exists; the table is there then.
            QSqlQuery again(db);
            // If this check fails too, the message carries the first statement's error, not this
            // one's.
            if (!again.exec(QStringLiteral("SELECT 1 FROM register_schema LIMIT 1")))
                return QStringLiteral("Не удалось создать таблицы журнала: %1").arg(Failed(query.lastError()));
        }
    }
    // lastSeen stops the loop when a committed step did not move the stored version, instead of
    // applying the same step forever.
    int lastSeen = -1;
    for (;;) {
        if (!BeginWrite(db))
            return QStringLiteral("Не удалось начать изменение журнала: %1").arg(Failed(db.lastError()));
        QSqlQuery query(db);
        // On PostgreSQL the exclusive lock on register_schema makes a second program wait here
        // until the first commits; it then reads the new version.
        if (postgres && !query.exec(QStringLiteral("LOCK TABLE register_schema IN EXCLUSIVE MODE"))) {
            db.rollback();
            return QStringLiteral("Не удалось начать изменение журнала: %1").arg(Failed(query.lastError()));
        }
        QString error;
        const int current = RegisterSchemaVersionOf(db, &error);
        if (current < 0) {
            db.rollback();
            return QStringLiteral("Не удалось прочитать версию журнала: %1").arg(error);
        }
        // A newer version is rolled back before any statement of this program runs.
        if (current > kRegisterSchemaVersion) {
            db.rollback();
            return QStringLiteral("Журнал устройств ведёт более новая версия программы (версия журнала %1, эта "
                                  "программа знает до %2). Обновите программу; журнал не открыт.")
                .arg(current)
                .arg(kRegisterSchemaVersion);
        }
        if (current == lastSeen) {
            db.rollback();
            return QStringLiteral("Журнал не перешёл на версию %1.").arg(current + 1);
        }
        lastSeen = current;
        // Example on a new database: current 0 picks version 1 (tables plus indexes), the next
        // round picks 2, then current 2 finds none and commits the empty transaction; with upTo 1
        // the second round already finds none.
        const Migration* next = nullptr;
        for (const Migration& migration : Migrations())
            if (migration.version == current + 1 && migration.version <= upTo)
                next = &migration;
        if (!next) {
            db.commit();
            return {};
        }
        // A copy, so appending the indexes never grows the shared static list.
        std::vector<const char*> statements = postgres ? next->postgres : next->sqlite;
        if (next->version == 1)
            statements.insert(statements.end(), std::begin(kIndexes), std::end(kIndexes));
        const QString versionText = QString::number(next->version);
        bool ok = true;
        QString why;
        for (const char* sql : statements) {
            if (!query.exec(QString::fromLatin1(sql))) {
                ok = false;
                why = Failed(query.lastError());
                break;
            }
        }
        // Deleting before inserting keeps a single row holding the version just reached.
        if (ok && !query.exec(QStringLiteral("DELETE FROM register_schema"))) {
            ok = false;
            why = Failed(query.lastError());
        }
        if (ok && !query.exec(QStringLiteral("INSERT INTO register_schema (version) VALUES (%1)").arg(versionText))) {
            ok = false;
            why = Failed(query.lastError());
        }
        // A failed statement or commit rolls back this step's statements and its version row
        // together; steps committed in earlier rounds stay.
        if (!ok || !db.commit()) {
            db.rollback();
            return QStringLiteral("Не удалось перевести журнал на версию %1: %2").arg(versionText, why);
        }
    }
}

}  // namespace rzk
