// CPU time used by an open, idle port (event thread waiting, UI loop running)
// over a period; then over the same period while the output of a write never
// drains (a USB device that stops taking data: the driver reports its queue
// full for ever); then after the pseudo-terminal's other side has closed (a
// lost device must not make the port spin).
//   bench_serial_idle [seconds]   (default 10)
#include "serial/bcport.h"

#include <QCoreApplication>
#include <QTimer>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Runs the UI loop for the period; returns the CPU share of one core in %.
double Measure(QCoreApplication& app, int seconds)
{
    const double cpu0 = CpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return 100.0 * (CpuSeconds() - cpu0) / wall;
}

// The pseudo-terminal, except that once written to, its output queue keeps
// one byte for ever (the worst case for a wait sized by what is queued);
// counts how often it is looked at.
class StalledDevice : public rzk::TTtyDevice {
public:
    using TTtyDevice::TTtyDevice;
    ssize_t Write(const void* buffer, size_t count) override
    {
        written = true;
        return TTtyDevice::Write(buffer, count);
    }
    int OutputPending(int& bytes) override
    {
        ++looks;
        bytes = written ? 1 : 0;
        return 0;
    }
    int Flush(bool input, bool) override { return TTtyDevice::Flush(input, false); }
    static inline std::atomic<bool> written{false};
    static inline std::atomic<int> looks{0};
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return 1;
    close(slave);

    rzk::TBComPort port;
    port.SetPort(name);
    port.SetDeviceOpener([](const std::string& path, int& error) -> std::unique_ptr<rzk::TTtyDevice> {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        error = fd < 0 ? errno : 0;
        return fd < 0 ? nullptr : std::make_unique<StalledDevice>(fd);
    });
    int rx = 0, errors = 0;
    port.OnRxChar = [&](rzk::TBComPort* sender, int count) {
        std::string s;
        sender->ReceiveText(s, count);
        ++rx;
    };
    port.OnError = [&](rzk::TBComPort*, rzk::TComErrors) { ++errors; };
    port.Open();

    const double idle = Measure(app, seconds);
    rzk::TransferRecord* t = rzk::NewTransfer();
    port.BeginWriteText("!RZSV3E\n", t);  // handed over; never leaves
    const double stalled = Measure(app, seconds);
    const int looks = StalledDevice::looks;
    rzk::FreeTransfer(t);
    close(master);  // the device goes away
    const double gone = Measure(app, seconds);
    const auto t0 = std::chrono::steady_clock::now();
    port.Close();
    const double closeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    std::printf("serial idle CPU over %d s each (share of one core)\n", seconds);
    std::printf("  open, idle:           %.4f %%\n", idle);
    std::printf("  output stalled:       %.4f %%  (looks at the output queue: %d)\n", stalled, looks);
    std::printf("  after other side hung up: %.4f %%  (error deliveries: %d, rx deliveries: %d)\n", gone, errors, rx);
    std::printf("  Close after hang-up: %.3f ms\n", closeMs);
    return 0;
}
