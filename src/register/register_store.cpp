/*
 * Keeps one named Qt SQL connection, to a SQLite file or a PostgreSQL server, and stores and reads
 * register sessions through it. Open picks the driver from the config, checks that the database
 * answers and brings the schema up to date. Only after that do the write and read methods act;
 * each checks open_ first. Writes go through the private Insert, an upsert keyed on uuid inside a
 * transaction that Add or AddAll begins with BeginWrite. Failures go through Fail, which leaves a
 * message in error_.
 */
#include "register/register_store.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

#include "register/register_schema.h"

namespace rzk {

namespace {

// Numbers each store's connection name. It is atomic because stores are constructed on different
// threads, and each must still get a number of its own.
QAtomicInt connectionCount;

// PostgreSQL's text holds no NUL character; nothing the engineer meant is
// lost. An absent text is stored empty, never NULL.
QString Clean(const QString& text)
{
    QString out = text;
    out.remove(QChar(0));
    // remove keeps a null string null, so the check comes after it: a default-constructed QString
    // comes back as an empty literal.
    return out.isNull() ? QStringLiteral("") : out;
}

// The column order is the one ReadSummary reads by position, so adding a column shifts its
// indexes. The database cuts the note to 500 characters, so a list never fetches a long note.
const char* kSummaryColumns = "id, uuid, started_at, engineer, site, port, adapter, version, phones, device_key, "
                              "write_count, refused_count, substr(note, 1, 500)";

RegisterSummary ReadSummary(const QSqlQuery& q)
{
    RegisterSummary s;
    s.id = q.value(0).toLongLong();
    s.uuid = q.value(1).toString();
    s.time = RegisterTimeFromText(q.value(2).toString());
    s.engineer = q.value(3).toString();
    s.site = q.value(4).toString();
    s.port = q.value(5).toString();
    s.adapter = q.value(6).toString();
    s.version = q.value(7).toString();
    // SkipEmptyParts turns a stored "" into an empty list rather than a list holding one empty
    // number.
    s.phones = q.value(8).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    s.deviceKey = q.value(9).toString();
    s.writes = q.value(10).toInt();
    s.refused = q.value(11).toInt();
    s.note = q.value(12).toString();
    return s;
}

}  // namespace

// The first store is "rzk-register-0", the next "rzk-register-1". Qt keeps connections in a
// process-wide registry by name, so two stores sharing a name would replace each other's
// connection.
RegisterStore::RegisterStore() : name_(QStringLiteral("rzk-register-%1").arg(connectionCount.fetchAndAddRelaxed(1))) {}

RegisterStore::~RegisterStore()
{
    Close();
}

bool RegisterStore::Fail(const QString& what, const QString& why)
{
    // For example, "what: why", with why cut to 500 characters; an empty why leaves just what. It
    // always returns false, so callers can write "return Fail(...)".
    error_ = why.isEmpty() ? what : QStringLiteral("%1: %2").arg(what, why.left(500));
    return false;
}

void RegisterStore::Close()
{
    if (db_.isValid()) {
        db_.close();
        // The handle is dropped before removeDatabase, because Qt treats a connection that a
        // QSqlDatabase still refers to as in use.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    // Cleared even when there was no connection, so Close may be called on a store that was never
    // opened.
    open_ = false;
}

bool RegisterStore::Open(const RegisterConfig& config)
{
    // Any earlier connection goes first, and config_ is replaced even if this open then fails.
    Close();
    config_ = config;
    error_.clear();
    const bool sqlite = config.kind == RegisterConfig::Kind::Sqlite;
    const QString driver = sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    if (!QSqlDatabase::isDriverAvailable(driver))
        return Fail(QStringLiteral("Нет драйвера базы данных %1: журнал устройств не открыт").arg(driver), {});
    db_ = QSqlDatabase::addDatabase(driver, name_);
    if (sqlite) {
        const QFileInfo file(config.sqlitePath);
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(file.absolutePath()))
            return Fail(QStringLiteral("Не удалось создать папку журнала устройств «%1»").arg(file.absolutePath()), {});
        db_.setDatabaseName(config.sqlitePath);
        // The other threads' stores open the same file. A write that finds it locked waits up to
        // 10 seconds instead of failing at once.
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        db_.setHostName(config.host);
        // A port of 0 or less leaves the driver's default port.
        if (config.port > 0)
            db_.setPort(config.port);
        db_.setUserName(config.user);
        db_.setPassword(config.password);
        db_.setDatabaseName(config.database);
        db_.setConnectOptions(config.options);
    }
    if (!db_.open()) {
        // Read before Close, which resets db_ and would lose the driver's text.
        const QString why = db_.lastError().text();
        Close();
        return Fail(sqlite ? QStringLiteral("Не удалось открыть файл журнала устройств «%1»").arg(config.sqlitePath)
                           : QStringLiteral("Сервер журнала устройств %1 недоступен").arg(RegisterPlace(config)),
                    why);
    }
    if (!sqlite) {
        QSqlQuery quiet(db_);
        // The result is ignored. It only keeps the server's lesser notices from reaching the
        // client.
        quiet.exec(QStringLiteral("SET client_min_messages TO warning"));
    }
    if (sqlite) {
        // The first read finds a file that is no database or a damaged one.
        QSqlQuery check(db_);
        // The second statement switches the file to write-ahead logging, so readers on other
        // connections are not blocked while one connection writes.
        if (!check.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) ||
            !check.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
            const QString why = check.lastError().text();
            Close();
            return Fail(QStringLiteral("Файл журнала устройств «%1» повреждён или не является журналом; программа "
                                       "работает без журнала. Причина")
                            .arg(config.sqlitePath),
                        why);
        }
    }
    // Returns an empty string on success, otherwise the message to report.
    const QString problem = PrepareRegisterSchema(db_);
    if (!problem.isEmpty()) {
        Close();
        return Fail(problem, {});
    }
    // Set only after every step, so a half-opened store never counts as open.
    open_ = true;
    return true;
}

bool RegisterStore::Reachable()
{
    if (!open_)
        return false;
    QSqlQuery query(db_);
    // A real round trip. A closed store answers false without touching the connection.
    return query.exec(QStringLiteral("SELECT 1")) && query.next();
}

bool RegisterStore::Insert(const RegisterEntry& entry, bool* stored)
{
    // Runs inside the caller's transaction and neither commits nor rolls back. On success, *stored
    // tells whether the upsert returned a row.
    const QStringList phones = EntryPhones(entry);
    int refused = 0;
    for (const RegisterWrite& w : entry.writes)
        refused += w.outcome != QLatin1String("confirmed");
    QSqlQuery query(db_);
    // A new uuid is inserted and returns its id. A uuid already there with a lower revision is
    // updated and returns its id. With the same or a higher revision, the WHERE skips the update
    // and RETURNING gives no row.
    query.prepare(QStringLiteral(
        "INSERT INTO sessions (uuid, revision, started_at, engineer, site, site_key, port, adapter, version, "
        "phones, device_key, initial_settings, final_settings, checks, note, write_count, refused_count) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (uuid) DO UPDATE SET "
        "revision = excluded.revision, started_at = excluded.started_at, engineer = excluded.engineer, "
        "site = excluded.site, site_key = excluded.site_key, port = excluded.port, adapter = excluded.adapter, "
        "version = excluded.version, phones = excluded.phones, device_key = excluded.device_key, "
        "initial_settings = excluded.initial_settings, final_settings = excluded.final_settings, "
        "checks = excluded.checks, note = excluded.note, write_count = excluded.write_count, "
        "refused_count = excluded.refused_count WHERE sessions.revision < excluded.revision RETURNING id"));
    // The values bind positionally, so their order must follow the 17 columns named above.
    for (const QVariant& value :
         {QVariant(Clean(entry.uuid)), QVariant(entry.revision), QVariant(Clean(RegisterTimeText(entry.time))),
          QVariant(Clean(entry.engineer)), QVariant(Clean(entry.site)), QVariant(Clean(SiteKey(entry.site))),
          QVariant(Clean(entry.port)), QVariant(Clean(entry.adapter)), QVariant(Clean(entry.version)),
          QVariant(Clean(phones.join(QLatin1Char(',')))), QVariant(Clean(DeviceKey(entry))),
          QVariant(Clean(entry.initialSettings)), QVariant(Clean(entry.finalSettings)), QVariant(Clean(entry.checks)),
          QVariant(Clean(entry.note)), QVariant(static_cast<int>(entry.writes.size())), QVariant(refused)})
        query.addBindValue(value);
    if (!query.exec())
        return Fail(QStringLiteral("Не удалось записать сессию в журнал"), query.lastError().text());
    *stored = query.next();
    if (!*stored)
        return true;  // the same entry, or a later revision of it, is there already
    const qint64 id = query.value(0).toLongLong();
    // Releases the result before other statements run on the same connection.
    query.finish();
    // A later revision: its writes and numbers in place of the earlier ones.
    for (const char* table : {"session_writes", "session_phones"}) {
        QSqlQuery clear(db_);
        clear.prepare(QStringLiteral("DELETE FROM %1 WHERE session_id = ?").arg(QLatin1String(table)));
        clear.addBindValue(id);
        if (!clear.exec())
            return Fail(QStringLiteral("Не удалось записать сессию в журнал"), clear.lastError().text());
    }
    QSqlQuery write(db_);
    write.prepare(QStringLiteral("INSERT INTO session_writes (session_id, seq, written_at, what, command, outcome, "
                                 "answer, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    // seq is the write's index in entry.writes; LoadEntry orders by it to restore the sequence.
    for (qsizetype i = 0; i < entry.writes.size(); ++i) {
        const RegisterWrite& w = entry.writes[i];
        for (const QVariant& value :
             {QVariant(id), QVariant(static_cast<int>(i)), QVariant(Clean(RegisterTimeText(w.time))),
              QVariant(Clean(w.what)), QVariant(Clean(w.command)), QVariant(Clean(w.outcome)),
              QVariant(Clean(w.answer)), QVariant(Clean(w.reason))})
            write.addBindValue(value);
        if (!write.exec())
            return Fail(QStringLiteral("Не удалось записать сессию в журнал"), write.lastError().text());
    }
    QSqlQuery phone(db_);
    phone.prepare(QStringLiteral("INSERT INTO session_phones (session_id, phone) VALUES (?, ?)"));
    // The same list that was joined into the sessions row, one row per number, so Search can match
    // a number by equality.
    for (const QString& number : phones) {
        phone.addBindValue(id);
        phone.addBindValue(number);
        if (!phone.exec())
            return Fail(QStringLiteral("Не удалось записать сессию в журнал"), phone.lastError().text());
    }
    return true;
}

RegisterStore::Added RegisterStore::Add(const RegisterEntry& entry)
{
    error_.clear();
    // Checked before open_, so a broken entry reports its own problem even when the store is
    // closed.
    const QString problem = RegisterEntryProblem(entry);
    if (!problem.isEmpty()) {
        Fail(problem, {});
        return Added::Failed;
    }
    if (!open_) {
        Fail(QStringLiteral("Журнал устройств не открыт"), {});
        return Added::Failed;
    }
    if (!BeginWrite(db_)) {
        Fail(QStringLiteral("Не удалось записать сессию в журнал"), db_.lastError().text());
        return Added::Failed;
    }
    bool stored = false;
    if (!Insert(entry, &stored) || !db_.commit()) {
        // Prefers Insert's message. If Insert succeeded, the commit failed and error_ is empty, so
        // the driver's text is used; it is captured before rollback can replace it.
        const QString why = error_.isEmpty() ? db_.lastError().text() : error_;
        db_.rollback();
        error_ = why;
        return Added::Failed;
    }
    error_.clear();
    return stored ? Added::Stored : Added::AlreadyThere;
}

int RegisterStore::AddAll(const QList<RegisterEntry>& entries)
{
    // The whole batch is one transaction. Any bad or failed entry rolls all of it back and returns
    // -1.
    if (!open_ || !BeginWrite(db_)) {
        Fail(QStringLiteral("Не удалось записать сессии в журнал"), db_.lastError().text());
        return -1;
    }
    int count = 0;
    for (const RegisterEntry& entry : entries) {
        bool stored = false;
        const QString problem = RegisterEntryProblem(entry);
        // An entry's problem is checked before Insert, so a broken entry is never sent.
        if (!problem.isEmpty() || !Insert(entry, &stored)) {
            if (!problem.isEmpty())
                error_ = problem;
            db_.rollback();
            return -1;
        }
        // For example, three entries with one already present at the same revision give 2.
        count += stored;
    }
    if (!db_.commit()) {
        Fail(QStringLiteral("Не удалось записать сессии в журнал"), db_.lastError().text());
        db_.rollback();
        return -1;
    }
    return count;
}

std::optional<QList<RegisterSummary>> RegisterStore::Search(const RegisterQuery& request)
{
    if (!open_) {
        Fail(QStringLiteral("Журнал устройств не открыт"), {});
        return std::nullopt;
    }
    QStringList where;
    QVariantList values;
    // SiteKey is the same form stored in site_key, so the prefix and the stored keys compare
    // alike.
    const QString site = SiteKey(request.site);
    if (!site.isEmpty()) {
        // A prefix as a range, so the index is walked on both databases.
        where << QStringLiteral("site_key >= ? AND site_key < ?");
        // The bound is the prefix followed by the highest code point. Every key that begins with
        // the prefix sorts below it: "ab" matches "abc" but not "ac".
        values << site << site + QString::fromUcs4(U"\U0010FFFF");
    }
    if (!request.phone.isEmpty()) {
        where << QStringLiteral("id IN (SELECT session_id FROM session_phones WHERE phone = ?)");
        values << PhoneKey(request.phone);
    }
    if (!request.version.isEmpty()) {
        where << QStringLiteral("version = ?");
        values << Clean(request.version);
    }
    if (request.from.isValid()) {
        where << QStringLiteral("started_at >= ?");
        values << request.from.toString(Qt::ISODate);
    }
    if (request.to.isValid()) {
        where << QStringLiteral("started_at < ?");
        // The start of the following day is an exclusive bound, so sessions at any time on the
        // "to" day are included.
        values << request.to.addDays(1).toString(Qt::ISODate);
    }
    if (!request.deviceKey.isEmpty()) {
        where << QStringLiteral("device_key = ?");
        values << Clean(request.deviceKey);
    }
    QString sql = QStringLiteral("SELECT %1 FROM sessions").arg(QLatin1String(kSummaryColumns));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // A limit of 0 or less becomes 1, and 500000 becomes kRegisterMaxRows. It is put into the SQL
    // text as a number, not bound.
    const int limit = std::clamp(request.limit, 1, kRegisterMaxRows);
    // id breaks ties between sessions with the same start, so the order is the same on every run.
    sql += QStringLiteral(" ORDER BY started_at DESC, id DESC LIMIT %1").arg(limit);
    QSqlQuery query(db_);
    // The rows are read once in order, so the driver need not keep them all for scrolling back.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        Fail(QStringLiteral("Не удалось прочитать журнал"), query.lastError().text());
        return std::nullopt;
    }
    QList<RegisterSummary> rows;
    while (query.next())
        rows.append(ReadSummary(query));
    error_.clear();
    return rows;
}

std::optional<QList<RegisterSummary>> RegisterStore::History(const QString& deviceKey, int limit)
{
    RegisterQuery query;
    // Search drops the condition for an empty device key and would return every session. "-" keeps
    // the condition in place.
    query.deviceKey = deviceKey.isEmpty() ? QStringLiteral("-") : deviceKey;
    query.limit = limit;
    return Search(query);
}

std::optional<RegisterEntry> RegisterStore::LoadEntry(const QString& where, const QVariant& key)
{
    if (!open_) {
        Fail(QStringLiteral("Журнал устройств не открыт"), {});
        return std::nullopt;
    }
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    // where is put into the SQL text as a column name; only Entry and EntryByUuid pass it, with
    // fixed names. The key itself is bound.
    query.prepare(QStringLiteral("SELECT id, uuid, started_at, engineer, site, port, adapter, version, "
                                 "initial_settings, final_settings, checks, note, revision FROM sessions "
                                 "WHERE %1 = ?")
                      .arg(where));
    query.addBindValue(key);
    if (!query.exec()) {
        Fail(QStringLiteral("Не удалось прочитать журнал"), query.lastError().text());
        return std::nullopt;
    }
    if (!query.next()) {
        // The key is cut to 64 characters for the message.
        Fail(QStringLiteral("В журнале нет сессии %1").arg(key.toString().left(64)), {});
        return std::nullopt;
    }
    RegisterEntry e;
    e.id = query.value(0).toLongLong();
    e.uuid = query.value(1).toString();
    e.time = RegisterTimeFromText(query.value(2).toString());
    e.engineer = query.value(3).toString();
    e.site = query.value(4).toString();
    e.port = query.value(5).toString();
    e.adapter = query.value(6).toString();
    e.version = query.value(7).toString();
    e.initialSettings = query.value(8).toString();
    e.finalSettings = query.value(9).toString();
    e.checks = query.value(10).toString();
    e.note = query.value(11).toString();
    e.revision = query.value(12).toInt();
    QSqlQuery writes(db_);
    writes.setForwardOnly(true);
    writes.prepare(QStringLiteral("SELECT written_at, what, command, outcome, answer, reason FROM session_writes "
                                  "WHERE session_id = ? ORDER BY seq"));
    // Read in seq order, which restores the order Insert stored them in.
    writes.addBindValue(e.id);
    if (!writes.exec()) {
        Fail(QStringLiteral("Не удалось прочитать журнал"), writes.lastError().text());
        return std::nullopt;
    }
    while (writes.next())
        e.writes.append({RegisterTimeFromText(writes.value(0).toString()), writes.value(1).toString(),
                         writes.value(2).toString(), writes.value(3).toString(), writes.value(4).toString(),
                         writes.value(5).toString()});
    error_.clear();
    return e;
}

std::optional<RegisterEntry> RegisterStore::Entry(qint64 id)
{
    return LoadEntry(QStringLiteral("id"), QVariant(id));
}

std::optional<RegisterEntry> RegisterStore::EntryByUuid(const QString& uuid)
{
    // Cleaned as on storing, so a uuid holding a NUL matches its stored form.
    return LoadEntry(QStringLiteral("uuid"), QVariant(Clean(uuid)));
}

}  // namespace rzk
