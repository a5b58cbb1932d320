// The device simulator's own CPU time and memory while the program does not
// read its output: for each count, that many "!RZSV" commands (version read,
// a 26-byte reply) are written on the program's side of the pseudo-terminal
// and nothing is read; the figures are taken once the simulator has handled
// the last command. The simulator runs in this process on its worker thread:
// its CPU time is the process's minus this (the writing) thread's.
//
// The commands go in groups (64 by default), the next group once the
// simulator has taken the last, as a program that keeps sending would: each
// group is one wake-up of the simulator with everything before it unread.
//
//   bench_sim_unread [--group=N] [count...]   (default 10000 20000 40000 80000 160000 320000)
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/frame.h"
#include "rzk-sim/simulator.h"

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double Seconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Resident memory of the process in MiB.
double ResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

struct Figures {
    double simCpu = 0;     // seconds
    double wall = 0;       // seconds, first write to the last command taken
    double rssGrowth = 0;  // MiB
    bool complete = false;
    std::string notices;  // what the simulator said
};

Figures Run(std::size_t count, std::size_t group)
{
    rzk::sim::Options options;
    options.probeIntervalMs = 0;
    // The drop notice goes to this program's output below, not to its error stream.
    Figures f;
    options.notice = [&](const std::string& text) { f.notices += text; };
    rzk::sim::Simulator sim(options);
    sim.Start();
    const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("open");
        std::exit(1);
    }
    while (!sim.Connected())
        std::this_thread::sleep_for(1ms);

    const std::string command = rzk::AddChecksum("!RZSV");
    std::string batch;
    for (std::size_t i = 0; i < group; ++i)
        batch += command;
    const std::uint64_t before = sim.CommandsReceived();
    const double rss0 = ResidentMiB();
    const double process0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
    const double self0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
    const auto t0 = Clock::now();

    // As a program that keeps sending and never reads: a group of commands,
    // then the next once the simulator has taken them.
    std::size_t sent = 0;
    while (sent < count) {
        const std::size_t n = std::min(group, count - sent);
        const std::string_view part(batch.data(), n * command.size());
        std::size_t done = 0;
        while (done < part.size()) {
            const ssize_t k = ::write(fd, part.data() + done, part.size() - done);
            if (k > 0)
                done += static_cast<std::size_t>(k);
            else if (k < 0 && errno != EINTR && errno != EAGAIN) {
                std::perror("write");
                std::exit(1);
            }
        }
        sent += n;
        if (!sim.WaitForCommandsReceived(before + sent, 60s))
            break;
    }
    f.complete = sent == count;
    f.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    std::this_thread::sleep_for(20ms);  // the worker's last look at the line
    const double self = Seconds(CLOCK_THREAD_CPUTIME_ID) - self0;
    f.simCpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - process0 - self;
    f.rssGrowth = ResidentMiB() - rss0;
    ::close(fd);
    sim.Stop();
    return f;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::size_t> counts;
    std::size_t group = 64;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--group=", 0) == 0)
            group = std::max<std::size_t>(1, std::strtoull(arg.c_str() + 8, nullptr, 10));
        else
            counts.push_back(static_cast<std::size_t>(std::strtoull(argv[i], nullptr, 10)));
    }
    if (counts.empty())
        counts = {10000, 20000, 40000, 80000, 160000, 320000};
    std::printf("simulator with unread replies (\"!RZSV\", 26-byte reply each; commands in groups of %zu)\n", group);
    std::printf("%10s %12s %12s %14s\n", "replies", "sim CPU s", "wall s", "RSS growth MiB");
    for (std::size_t count : counts) {
        const Figures f = Run(count, group);
        std::printf("%10zu %12.3f %12.3f %14.1f%s\n", count, f.simCpu, f.wall, f.rssGrowth,
                    f.complete ? "" : "  (stopped: a group not taken within 60 s)");
        if (!f.notices.empty())
            std::printf("           %s", f.notices.c_str());
        std::fflush(stdout);
    }
    return 0;
}
