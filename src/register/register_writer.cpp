#include "register/register_writer.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>

#include "register/register_store.h"

namespace rzk {

RegisterWriter::RegisterWriter(Options options, QObject* parent) : QObject(parent), options_(std::move(options))
{
    if (options_.queuePath.isEmpty())
        options_.queuePath = DefaultRegisterQueuePath(options_.config);
}

RegisterWriter::~RegisterWriter()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_->wait();
    // The thread's last word, read after it ended: everything it did to the
    // members happened before they go (a join the thread checker sees).
    while (!finished_.load(std::memory_order_acquire))
        QThread::yieldCurrentThread();
    delete thread_;
}

void RegisterWriter::Start()
{
    if (thread_)
        return;
    thread_ = QThread::create([this] {
        Run();
        finished_.store(true, std::memory_order_release);
    });
    thread_->setObjectName(QStringLiteral("register-writer"));
    thread_->start();
    // Until the thread has counted the queue file, Waiting() would say 0.
    started_.acquire();
}

bool RegisterWriter::Submit(const RegisterEntry& entry)
{
    QString problem = RegisterEntryProblem(entry);
    if (problem.isEmpty()) {
        std::lock_guard lock(mutex_);
        // A later revision of a session still waiting takes its place: a
        // session handed over again and again (the port opened and closed a
        // thousand times) waits once. The first entry may be in the thread's
        // hands and is left alone.
        auto waiting = std::find_if(memory_.begin() + (memory_.empty() ? 0 : 1), memory_.end(),
                                    [&entry](const RegisterEntry& e) { return e.uuid == entry.uuid; });
        if (waiting != memory_.end()) {
            if (waiting->revision < entry.revision)
                *waiting = entry;
        } else if (memory_.size() >= static_cast<std::size_t>(options_.maxPending)) {
            problem = QStringLiteral("Журнал устройств не успевает записывать сессии: запись сессии не принята.");
        } else {
            memory_.push_back(entry);
            pending_ = static_cast<int>(memory_.size());
        }
    }
    if (problem.isEmpty()) {
        wake_.notify_one();
        return true;
    }
    emit Problem(problem);
    return false;
}

void RegisterWriter::RetryNow()
{
    {
        std::lock_guard lock(mutex_);
        retry_ = true;
    }
    wake_.notify_one();
}

void RegisterWriter::Announce()
{
    const int now = Waiting();
    if (announced_.exchange(now) != now)
        emit WaitingChanged(now);
}

void RegisterWriter::Report(const QString& message)
{
    if (message == lastProblem_)
        return;
    lastProblem_ = message;
    if (!message.isEmpty())
        emit Problem(message);
}

void RegisterWriter::Run()
{
    RegisterStore store;
    RegisterQueueFile queue(options_.queuePath, options_.queueMaxBytes);
    const bool haveQueue = queue.Lock();
    if (!haveQueue)
        Report(queue.Error());
    queued_ = queue.Count();
    started_.release();
    Announce();
    QDeadlineTimer nextTry(0);
    bool queueRefused = false;  // the last append failed: wait for the database

    // Stores one entry; false when the database did not take it (it is
    // closed then, and tried again after the retry period).
    auto place = [&](const RegisterEntry& entry) {
        switch (store.Add(entry)) {
        case RegisterStore::Added::Stored:
            emit Stored(entry.uuid);
            return true;
        case RegisterStore::Added::AlreadyThere:
            return true;
        case RegisterStore::Added::Failed:
            break;
        }
        Report(store.Error());
        store.Close();
        nextTry = QDeadlineTimer(options_.retryMs);
        return false;
    };

    for (;;) {
        bool stopping = false;
        std::optional<RegisterEntry> entry;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (retry_) {
                    retry_ = false;
                    nextTry = QDeadlineTimer(0);
                }
                const bool canTry = store.IsOpen() || nextTry.hasExpired();
                if (stop_ || (!memory_.empty() && (canTry || (haveQueue && !queueRefused))) || (queued_ > 0 && canTry))
                    break;
                if (Waiting() != announced_.load()) {
                    // Only this thread announces, so the counts arrive in order.
                    lock.unlock();
                    Announce();
                    lock.lock();
                    continue;
                }
                if (memory_.empty() && queued_ == 0)
                    wake_.wait(lock);
                else
                    wake_.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(1, nextTry.remainingTime())));
            }
            stopping = stop_;
            if (!memory_.empty())
                entry = memory_.front();
        }
        // Stopping with an entry still in hand, the database is tried too
        // (unless it was just found unreachable): the program's last session
        // reaches the register now rather than at the next start.
        if ((!stopping || entry) && !store.IsOpen() && nextTry.hasExpired()) {
            if (store.Open(options_.config)) {
                if (!lastProblem_.isEmpty())
                    Report(QStringLiteral("Журнал устройств снова доступен: %1.").arg(RegisterPlace(options_.config)));
            } else {
                Report(store.Error());
                nextTry = QDeadlineTimer(options_.retryMs);
            }
        }
        // What waits in the file goes first, so the order stays.
        if (store.IsOpen() && haveQueue && queued_ > 0 && !stopping) {
            int skipped = 0;
            const QList<RegisterEntry> waiting = queue.ReadAll(&skipped);
            if (skipped > 0)
                Report(QStringLiteral("В очереди журнала пропущено повреждённых строк: %1.").arg(skipped));
            qsizetype sent = 0;
            while (sent < waiting.size() && place(waiting[sent]))
                ++sent;
            if (!queue.Replace(waiting.mid(sent)))
                Report(queue.Error());
            queued_ = queue.Count();
            queueRefused = false;
            Announce();
        }
        bool placed = false;
        if (entry) {
            if (store.IsOpen() && queued_ == 0)
                placed = place(*entry);
            if (!placed && haveQueue) {
                placed = queue.Append(*entry);
                queueRefused = !placed;
                if (!placed)
                    Report(queue.Error());
                queued_ = queue.Count();
            }
            if (placed) {
                std::lock_guard lock(mutex_);
                memory_.pop_front();
                pending_ = static_cast<int>(memory_.size());
            }
            Announce();
        }
        if (stopping && (!entry || !placed)) {
            if (entry)
                Report(QStringLiteral("Журнал устройств недоступен: сессии, не записанные в журнал, потеряны (%1).")
                           .arg(pending_.load()));
            return;
        }
    }
}

}  // namespace rzk
