/*
 * Keeps register entries on disk, one compact JSON line each, until they can be sent. Lock must
 * succeed before Append or Replace will do anything; it takes the lock file beside the queue and
 * counts the entries already there. Append adds one line and syncs it, refusing when the file
 * would pass maxBytes_; ReadAll parses every line back; Replace writes back only the entries still
 * unsent. count_ and error_ are state updated by these calls.
 */
#include "register/register_queue.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace rzk {

namespace {

// Compact JSON holds no newline, so one entry is exactly one line and ReadAll can split on '\n'.
QByteArray Line(const RegisterEntry& entry)
{
    return QJsonDocument(EntryToJson(entry)).toJson(QJsonDocument::Compact) + '\n';
}

}  // namespace

QString DefaultRegisterQueuePath(const RegisterConfig& config)
{
    // Entries wait for the register they were meant for: another register
    // chosen meanwhile has a queue of its own.
    QString name = QStringLiteral("register-queue.jsonl");
    // The default register keeps the plain name; any other config gets the first 16 hex digits of
    // the SHA-1 of its place, giving "register-queue-" plus those 16 digits plus ".jsonl".
    if (!(config == DefaultRegisterConfig())) {
        const QByteArray place = RegisterPlace(config).toUtf8();
        name =
            QStringLiteral("register-queue-%1.jsonl")
                .arg(QString::fromLatin1(QCryptographicHash::hash(place, QCryptographicHash::Sha1).toHex().left(16)));
    }
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(name);
}

RegisterQueueFile::RegisterQueueFile(const QString& path, qint64 maxBytes) : path_(path), maxBytes_(maxBytes) {}

RegisterQueueFile::~RegisterQueueFile() = default;

bool RegisterQueueFile::Lock()
{
    if (!QDir().mkpath(QFileInfo(path_).absolutePath())) {
        error_ = QStringLiteral("Не удалось создать папку очереди журнала «%1».").arg(QFileInfo(path_).absolutePath());
        return false;
    }
    lock_ = std::make_unique<QLockFile>(path_ + QStringLiteral(".lock"));
    // A timeout of 0 tries once without waiting, so a second copy of the program fails at once
    // instead of blocking.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        error_ = QStringLiteral("Очередь журнала «%1» занята другой копией программы: сессии этой копии ждут "
                                "сервер только в памяти.")
                     .arg(path_);
        return false;
    }
    // Lines that do not parse are left out of the count.
    count_ = static_cast<int>(ReadAll().size());
    return true;
}

bool RegisterQueueFile::Append(const RegisterEntry& entry)
{
    if (!lock_)
        return false;
    const QByteArray line = Line(entry);
    QByteArray out;
    {
        // A line cut short by a crash ends here, so the new one starts on its own.
        QFile last(path_);
        // Only the final byte is read; a non-empty file whose last byte is not '\n' gets one put
        // before the new line, and that byte also counts toward the size check below.
        if (last.open(QIODevice::ReadOnly) && last.size() > 0 && last.seek(last.size() - 1) && last.read(1) != "\n")
            out += '\n';
    }
    out += line;
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        error_ = QStringLiteral("Не удалось открыть очередь журнала «%1»: %2").arg(path_, file.errorString());
        return false;
    }
    // The bound covers the file as it will be after this write; with the default 32 << 20 bytes,
    // maxBytes_ >> 20 puts 32 in the message.
    if (file.size() + out.size() > maxBytes_) {
        error_ = QStringLiteral("Очередь журнала заполнена (%1 МБ): сервер долго недоступен.").arg(maxBytes_ >> 20);
        return false;
    }
    // flush hands Qt's buffer to the system and fsync asks the system to put it on disk; only
    // after both is the entry counted.
    if (file.write(out) != out.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        error_ = QStringLiteral("Не удалось дописать очередь журнала «%1»: %2").arg(path_, file.errorString());
        return false;
    }
    ++count_;
    return true;
}

QList<RegisterEntry> RegisterQueueFile::ReadAll(int* skipped)
{
    QList<RegisterEntry> entries;
    int bad = 0;
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        // Never more than the bound (and a line's worth more): the rest is not ours.
        const QByteArray bytes = file.read(maxBytes_ + 4 * kRegisterMaxText);
        // A half-written last line becomes its own piece, fails to parse and is counted as bad.
        for (const QByteArray& line : bytes.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonDocument document = QJsonDocument::fromJson(line);
            const std::optional<RegisterEntry> entry =
                document.isObject() ? EntryFromJson(document.object()) : std::nullopt;
            if (entry)
                entries.append(*entry);
            else
                ++bad;
        }
    }
    if (skipped)
        *skipped = bad;
    return entries;
}

bool RegisterQueueFile::Replace(const QList<RegisterEntry>& remaining)
{
    if (!lock_)
        return false;
    // An empty queue is truncated in place rather than rewritten; a missing file needs nothing.
    if (remaining.isEmpty()) {
        QFile file(path_);
        if (file.exists() && !file.resize(0)) {
            error_ = QStringLiteral("Не удалось очистить очередь журнала «%1»: %2").arg(path_, file.errorString());
            return false;
        }
        count_ = 0;
        return true;
    }
    // QSaveFile writes to a temporary file and commit puts it in place of the queue, so the queue
    // holds either the old lines or the new ones; if any write failed, commit fails and the old
    // file stays.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = QStringLiteral("Не удалось переписать очередь журнала «%1»: %2").arg(path_, file.errorString());
        return false;
    }
    for (const RegisterEntry& entry : remaining)
        file.write(Line(entry));
    if (!file.commit()) {
        error_ = QStringLiteral("Не удалось переписать очередь журнала «%1»: %2").arg(path_, file.errorString());
        return false;
    }
    count_ = static_cast<int>(remaining.size());
    return true;
}

}  // namespace rzk
