#pragma once
// The local queue of the register: entries that could not reach the database
// yet wait in a file of their own, one JSON object a line (EntryToJson),
// appended and synced one by one, so an entry taken survives a crash of the
// program. The file is bounded in bytes; when it is full, an entry is not
// taken (the caller keeps it). Sending takes the file as a whole and writes
// back only what is still unsent (replaced at once, never half written); an
// entry sent just before a crash is sent again and the database keeps it once
// (its uuid). A line that is no entry (cut short by a crash) is skipped.
//
// One program holds the file at a time (a lock file beside it).
#include <QList>
#include <QLockFile>
#include <QString>

#include <memory>

#include "register/register_config.h"
#include "register/register_entry.h"

namespace rzk {

inline constexpr qint64 kRegisterQueueMaxBytes = 32 << 20;

// Where the entries for a register wait while it cannot be reached:
// "register-queue.jsonl" in QStandardPaths::AppDataLocation for the user's
// own file, a file named after the register's place for any other.
QString DefaultRegisterQueuePath(const RegisterConfig& config);

class RegisterQueueFile {
public:
    RegisterQueueFile(const QString& path, qint64 maxBytes = kRegisterQueueMaxBytes);
    ~RegisterQueueFile();

    // Takes the lock; false (and Error) when another program holds it or the
    // folder cannot be made.
    bool Lock();
    const QString& Error() const { return error_; }

    // The entries waiting (lines read at Lock, counted since).
    int Count() const { return count_; }
    bool Append(const RegisterEntry& entry);
    // Every entry waiting, in order; skipped counts the lines that are none.
    QList<RegisterEntry> ReadAll(int* skipped = nullptr);
    // Keeps only these (the ones not sent yet).
    bool Replace(const QList<RegisterEntry>& remaining);

private:
    QString path_;
    qint64 maxBytes_;
    std::unique_ptr<QLockFile> lock_;
    int count_ = 0;
    QString error_;
};

}  // namespace rzk
