#pragma once
// The register's writer: entries handed over by the window or the headless
// program reach the database from a thread of the writer's own (with its own
// connection), so a slow or unreachable server never holds up an exchange
// with a device.
//
// Submit only puts the entry into a bounded queue in memory. The thread
// stores it; when the database cannot be reached, the entry waits in the
// local queue file (register_queue.h) and the thread tries the database
// again every retry period, sending what waits in order once it answers. An
// entry the database refuses while it answers (it never will take it) is
// reported and dropped rather than holding up the others. WaitingChanged
// tells how many entries have not reached the database yet; Problem says in
// Russian what went wrong (once per new trouble, and when it is over).
#include <QObject>
#include <QSemaphore>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "register/register_config.h"
#include "register/register_entry.h"
#include "register/register_queue.h"

namespace rzk {

class RegisterWriter : public QObject {
    Q_OBJECT
public:
    struct Options {
        RegisterConfig config;
        QString queuePath;  // empty: DefaultRegisterQueuePath(config)
        qint64 queueMaxBytes = kRegisterQueueMaxBytes;
        int maxPending = 256;  // entries in memory at most
        int retryMs = 10000;   // between attempts to reach the database
    };

    explicit RegisterWriter(Options options, QObject* parent = nullptr);
    // Stops the thread: entries not stored yet go to the queue file.
    ~RegisterWriter() override;

    // Starts the thread; returns once the entries waiting in the queue file are counted.
    void Start();
    // false (and Problem) when the entry is broken or too big, or the memory
    // queue is full: the caller still holds the entry.
    bool Submit(const RegisterEntry& entry);
    // Entries handed over and not in the database yet.
    int Waiting() const { return pending_.load() + queued_.load(); }
    // Of those, the entries still only in memory (neither in the database
    // nor in the queue file): what would be lost if the program died now.
    int InMemory() const { return pending_.load(); }
    // Try the database now instead of at the end of the retry period.
    void RetryNow();

signals:
    void WaitingChanged(int count);
    void Problem(const QString& message);
    void Stored(const QString& uuid);

private:
    void Run();
    void Report(const QString& message);
    void Announce();  // the writer thread's only

    Options options_;
    QThread* thread_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    QSemaphore started_;
    std::deque<RegisterEntry> memory_;  // guarded by mutex_
    bool stop_ = false;                 // guarded by mutex_
    bool retry_ = false;                // guarded by mutex_
    std::atomic<int> pending_{0};       // memory_.size()
    std::atomic<int> queued_{0};        // entries in the queue file
    std::atomic<int> announced_{-1};
    std::atomic<bool> finished_{false};  // set by the thread as it ends
    QString lastProblem_;                // the writer thread's
};

}  // namespace rzk
