// A full settings backup (the version and every settings group) through the
// real link (port, event thread, quiet timer, private requests) against the
// simulator paced at 9600 bit/s, compared with the line's limit:
//   limit = (command bytes + reply bytes) x 10 bits / 9600 + 150 ms per reply
// and, stricter, without the command bytes (the simulated line takes the
// program's commands at once, so only the replies are paced).
//   bench_settings_backup [runs]
#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "link/backup_session.h"
#include "link/rzk_link.h"
#include "protocol/settings_file.h"
#include "rzk-sim/simulator.h"

using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr double kBitsPerByte = 10;
constexpr double kBaud = 9600;
constexpr double kQuietMs = 150;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    rzk::sim::Options options;
    options.probeIntervalMs = 0;
    options.paceBaud = static_cast<int>(kBaud);
    rzk::sim::Simulator sim(options);
    sim.Start();

    rzk::RzkLink link;
    link.OpenPort(sim.SlavePath());
    std::size_t replyBytes = 0;
    int replies = 0;
    QObject::connect(&link, &rzk::RzkLink::ReplyReceived, [&](const std::string& frame) {
        replyBytes += frame.size() + 1;  // its LF
        ++replies;
    });
    rzk::TBackupSession session(link);

    std::vector<double> ratios;
    std::vector<double> strictRatios;
    std::vector<double> seconds;
    std::printf("run  exchanges  command B  reply B  measured ms  limit ms  ratio  replies-only limit ms  ratio\n");
    for (int run = 0; run < runs; ++run) {
        replyBytes = 0;
        replies = 0;
        const std::size_t logBefore = sim.CommandLog().size();
        QEventLoop loop;
        QObject::connect(&session, &rzk::TBackupSession::Finished, &loop, &QEventLoop::quit);
        const auto start = SteadyClock::now();
        session.StartRead();
        loop.exec();
        const double ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
        // The last reply's quiet interval ends the copy; count it like every other.
        const auto log = sim.CommandLog();
        std::size_t commandBytes = 0;
        for (std::size_t i = logBefore; i < log.size(); ++i)
            commandBytes += log[i].size();
        const double replyMs = replyBytes * kBitsPerByte * 1000 / kBaud;
        const double commandMs = commandBytes * kBitsPerByte * 1000 / kBaud;
        const double limit = commandMs + replyMs + replies * kQuietMs;
        const double strict = replyMs + replies * kQuietMs;
        int read = 0;
        for (const auto& g : session.Snapshot().groups)
            read += g.state == rzk::GroupState::Read;
        if (read != static_cast<int>(rzk::kSettingsGroupCount) || session.Cancelled()) {
            std::fprintf(stderr, "run %d: only %d groups read\n", run + 1, read);
            return 1;
        }
        ratios.push_back(ms / limit);
        strictRatios.push_back(ms / strict);
        seconds.push_back(ms / 1000);
        std::printf("%3d  %9zu  %9zu  %7zu  %11.1f  %8.1f  %5.3f  %21.1f  %5.3f\n", run + 1, log.size() - logBefore,
                    commandBytes, replyBytes, ms, limit, ms / limit, strict, ms / strict);
    }
    std::printf("median: %.2f s, ratio to the limit %.3f (target <= 1.05), to the replies-only limit %.3f\n",
                Median(seconds), Median(ratios), Median(strictRatios));
    link.ClosePort();
    sim.Stop();
    return Median(ratios) <= 1.05 ? 0 : 2;
}
