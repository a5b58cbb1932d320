// A full settings file applied by progrzk-cli (run as a process) to one
// simulated device and then to eight at once, every device paced at
// 9600 bit/s. Reported:
// - the time of eight against one (target <= 1.1): the ports do not wait
//   for each other;
// - the program's CPU time per port, as a share of one core over the run
//   (target <= 2 %);
// - the write session of one device against the line's limit, counted as
//   the backup benchmark counts it (target <= 1.05):
//     limit = (command bytes + reply bytes) x 10 bits / 9600 + 150 ms per reply
//   the figures taken from the program's own --json report.
// Each run records its sessions in the device register, as the crew's runs
// do: in a register of the benchmark's own (its home is a temporary folder).
//   bench_cli_apply [runs]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

#include "rzk-sim/simulator_set.h"

namespace {

constexpr double kBitsPerByte = 10;
constexpr double kBaud = 9600;
constexpr double kQuietMs = 150;
constexpr int kPorts = 8;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double ChildCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run {
    int exit = -1;
    double seconds = 0;
    double cpuSeconds = 0;
    QJsonObject json;
};

// The program's settings, register and queue in the benchmark's own folder.
QProcessEnvironment cliEnvironment = QProcessEnvironment::systemEnvironment();

void SetHome(const QString& folder)
{
    cliEnvironment.insert(QStringLiteral("HOME"), folder);
    cliEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data"));
    cliEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
}

Run Cli(const QStringList& args)
{
    Run run;
    QProcess process;
    process.setProcessEnvironment(cliEnvironment);
    const double cpu = ChildCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    process.start(QStringLiteral(RZK_CLI_PATH), args);
    process.waitForFinished(600000);
    run.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    run.cpuSeconds = ChildCpuSeconds() - cpu;
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    rzk::sim::Options options;
    options.probeIntervalMs = 300;  // longer than the link's quiet interval
    options.paceBaud = static_cast<int>(kBaud);
    options.notice = [](const std::string&) {};
    rzk::sim::SimulatorSet sims(kPorts, options);
    sims.Start();
    QStringList ports;
    for (const auto& path : sims.SlavePaths())
        ports << QString::fromStdString(path);

    QTemporaryDir dir;
    SetHome(dir.path());
    const QString file = dir.filePath(QStringLiteral("reference.rzk"));
    if (Cli({QStringLiteral("read"), QStringLiteral("--port"), ports[0], QStringLiteral("--out"), file}).exit != 0) {
        std::fprintf(stderr, "the reference could not be read\n");
        return 1;
    }

    std::vector<double> one, eight, cpuShare, wireRatio, strictRatio;
    std::printf("run  one s  eight s  ratio  CPU %%/port  session ms  limit ms  ratio  replies-only ratio\n");
    for (int run = 0; run < runs; ++run) {
        const Run single =
            Cli({QStringLiteral("apply"), QStringLiteral("--port"), ports[0], QStringLiteral("--json"), file});
        QStringList args{QStringLiteral("apply"), QStringLiteral("--json")};
        for (const QString& port : ports)
            args << QStringLiteral("--port") << port;
        const Run all = Cli(args << file);
        if (single.exit != 0 || all.exit != 0) {
            std::fprintf(stderr, "run %d: apply failed (%d, %d)\n", run + 1, single.exit, all.exit);
            return 1;
        }
        const QJsonObject figures =
            single.json[QStringLiteral("ports")].toArray()[0][QStringLiteral("figures")].toObject();
        const double sessionMs = figures[QStringLiteral("jobMs")].toDouble();
        const double sent = figures[QStringLiteral("sentBytes")].toDouble();
        const double received = figures[QStringLiteral("receivedBytes")].toDouble();
        const double replies = figures[QStringLiteral("replies")].toDouble();
        const double limit = (sent + received) * kBitsPerByte * 1000 / kBaud + replies * kQuietMs;
        const double strict = received * kBitsPerByte * 1000 / kBaud + replies * kQuietMs;
        one.push_back(single.seconds);
        eight.push_back(all.seconds);
        cpuShare.push_back(all.cpuSeconds / all.seconds / kPorts * 100);
        wireRatio.push_back(sessionMs / limit);
        strictRatio.push_back(sessionMs / strict);
        std::printf("%3d  %5.2f  %7.2f  %5.3f  %10.2f  %10.0f  %8.0f  %5.3f  %18.3f\n", run + 1, single.seconds,
                    all.seconds, all.seconds / single.seconds, cpuShare.back(), sessionMs, limit, wireRatio.back(),
                    strictRatio.back());
    }
    const double ratio = Median(eight) / Median(one);
    std::printf("median: one device %.2f s, eight %.2f s, ratio %.3f (target <= 1.1); CPU %.2f %% of a core per "
                "port (target <= 2); session to the line's limit %.3f (target <= 1.05), to the replies-only "
                "limit %.3f\n",
                Median(one), Median(eight), ratio, Median(cpuShare), Median(wireRatio), Median(strictRatio));
    sims.Stop();
    return ratio <= 1.1 && Median(cpuShare) <= 2 && Median(wireRatio) <= 1.05 ? 0 : 2;
}
