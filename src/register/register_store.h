#pragma once
// The register's database as one thread sees it: Qt SQL connections belong
// to the thread that opened them, so each thread (the writer's, the window's,
// the headless program's) opens a store of its own on the same place.
//
// Opening makes the SQLite file and its folder on first use and brings the
// tables up to date (register_schema.h). A file that is no register or is
// damaged, an unreachable server and a newer register each leave the store
// closed with a Russian sentence in Error(); the program goes on without it.
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

#include "register/register_config.h"
#include "register/register_entry.h"

namespace rzk {

// One line of a search: what a list shows of an entry.
struct RegisterSummary {
    qint64 id = 0;
    QString uuid;
    QDateTime time;
    QString engineer;
    QString site;
    QString port;
    QString adapter;
    QString version;
    QStringList phones;
    QString deviceKey;
    int writes = 0;
    int refused = 0;  // writes the device refused or did not answer
    QString note;     // its first 500 characters
};

// A search: every condition given must hold; newest first.
struct RegisterQuery {
    QString site;     // the site begins with it (SiteKey form)
    QString phone;    // the device holds this number (PhoneKey form)
    QString version;  // exactly this version text
    QDate from;       // sessions on or after this day
    QDate to;         // sessions on or before this day
    QString deviceKey;
    int limit = 1000;  // at most kRegisterMaxRows
};
inline constexpr int kRegisterMaxRows = 100000;

class RegisterStore {
public:
    RegisterStore();
    ~RegisterStore();
    RegisterStore(const RegisterStore&) = delete;
    RegisterStore& operator=(const RegisterStore&) = delete;

    bool Open(const RegisterConfig& config);
    void Close();
    bool IsOpen() const { return open_; }
    // The last failure, Russian; "" after a success.
    const QString& Error() const { return error_; }
    const RegisterConfig& Config() const { return config_; }

    enum class Added { Stored, AlreadyThere, Failed };
    // The entry, unless an entry with its uuid and the same or a later
    // revision is already there (an earlier revision is replaced); all of it or
    // nothing (one transaction).
    Added Add(const RegisterEntry& entry);
    // Many at once, one transaction (imports, the benchmark): the number
    // stored, -1 on failure (then none is).
    int AddAll(const QList<RegisterEntry>& entries);
    // Whether the database answers now.
    bool Reachable();

    std::optional<QList<RegisterSummary>> Search(const RegisterQuery& query);
    // The sessions of one device (DeviceKey), newest first.
    std::optional<QList<RegisterSummary>> History(const QString& deviceKey, int limit = 1000);
    // One session in full; nothing and Error() when there is none.
    std::optional<RegisterEntry> Entry(qint64 id);
    std::optional<RegisterEntry> EntryByUuid(const QString& uuid);

private:
    bool Fail(const QString& what, const QString& why);
    bool Insert(const RegisterEntry& entry, bool* stored);
    std::optional<RegisterEntry> LoadEntry(const QString& where, const QVariant& key);

    QString name_;
    QSqlDatabase db_;
    RegisterConfig config_;
    bool open_ = false;
    QString error_;
};

}  // namespace rzk
