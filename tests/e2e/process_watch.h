#pragma once
// What the fault tests watch of the test process itself: its CPU time, open
// file descriptors, threads and resident memory, an event loop that runs
// without the 10 ms naps of QTest::qWaitFor (for heavy traffic), and a
// watchdog that turns a deadlock into a failure with a message.
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace rzk::e2e {

// CPU time of the whole process (every thread), in seconds.
inline double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Entries of a /proc directory ("." and ".." left out).
inline int CountEntries(const char* path)
{
    DIR* dir = opendir(path);
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}
// Open file descriptors (the one that lists them included, every time).
inline int OpenFds()
{
    return CountEntries("/proc/self/fd");
}
inline int Threads()
{
    return CountEntries("/proc/self/task");
}

// Resident memory of the process in KiB.
inline long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// Runs the event loop, sleeping in it between events, until done() or the
// time-out; every sampleMs it calls sample() (when given) and looks at done().
// False on time-out.
inline bool RunEventLoopUntil(const std::function<bool()>& done, int timeoutMs,
                              const std::function<void()>& sample = {}, int sampleMs = 10)
{
    if (done())
        return true;
    QEventLoop loop;
    bool finished = false;
    QTimer tick;
    tick.setInterval(sampleMs);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (sample)
            sample();
        if (done()) {
            finished = true;
            loop.quit();
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start();
    guard.start(timeoutMs);
    loop.exec();
    return finished || done();
}

// Aborts the test program with a message when Progress() has not been
// called for the given time: a deadlock then fails the test at once and says
// where it stood, instead of running into ctest's time-out.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what) : limit_(limit), what_(std::move(what))
    {
        thread_ = std::thread([this] { Watch(); });
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_);
            done_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    void Progress(long step)
    {
        step_ = step;
        beats_.fetch_add(1);
    }

private:
    void Watch()
    {
        std::unique_lock lock(m_);
        long last = -1;
        while (!done_) {
            const long now = beats_.load();
            if (now == last) {
                std::fprintf(stderr, "watchdog: no progress for %lld s in %s at step %ld: deadlock\n",
                             static_cast<long long>(limit_.count()), what_.c_str(), step_.load());
                std::fflush(stderr);
                std::abort();
            }
            last = now;
            cv_.wait_for(lock, limit_, [&] { return done_; });
        }
    }
    std::chrono::seconds limit_;
    std::string what_;
    std::atomic<long> beats_{0};
    std::atomic<long> step_{0};
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

}  // namespace rzk::e2e
