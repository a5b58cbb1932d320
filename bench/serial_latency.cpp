// Latency from a byte written on the device side of a pseudo-terminal to the
// port's OnRxChar handler running on the UI thread (smThreadSync), over
// 1,000 bytes: median and 99th percentile.
//   bench_serial_latency [bytes]
#include "serial/bcport.h"

#include <QCoreApplication>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The number of bytes to send: 1000 by default, at least 1.
    const int total = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
        return 1;

    rzk::TBComPort port;
    port.SetPort(name);
    std::mutex m;
    std::condition_variable cv;
    // handled, sent and us are shared between the device thread and the UI thread, always under m.
    int handled = 0;
    Clock::time_point sent;
    std::vector<double> us;
    us.reserve(total);
    // The time is read before taking the lock, so waiting for the lock is not counted. Each
    // delivery adds one sample measured from the last byte sent, while handled counts bytes. The
    // loop ends once every byte has arrived.
    port.OnRxChar = [&](rzk::TBComPort* sender, int count) {
        const auto now = Clock::now();
        std::string s;
        sender->ReceiveText(s, count);
        std::lock_guard lock(m);
        us.push_back(std::chrono::duration<double, std::micro>(now - sent).count());
        handled += static_cast<int>(s.size());
        cv.notify_all();
        if (handled >= total)
            QCoreApplication::quit();
    };
    port.Open();

    std::thread device([&] {
        for (int i = 0; i < total; ++i) {
            // A varying pause of 500 to 1499 µs between bytes, which keeps the writes from falling
            // into a fixed rhythm with the port.
            std::this_thread::sleep_for(std::chrono::microseconds(500 + (i * 7919) % 1000));
            {
                std::lock_guard lock(m);
                sent = Clock::now();
            }
            const char c = static_cast<char>(i);
            if (write(master, &c, 1) != 1)
                break;
            std::unique_lock lock(m);
            // Waiting until byte i has been handled keeps a single byte in flight, so sent always
            // belongs to the byte being measured.
            cv.wait(lock, [&] { return handled > i; });
        }
    });
    app.exec();
    device.join();
    port.Close();

    std::sort(us.begin(), us.end());
    const auto at = [&](double q) {
        // Rounds q × (n - 1) to the nearest index: for 1000 samples the median is index 500 and
        // p99 is index 989.
        return us[std::min(us.size() - 1, static_cast<size_t>(q * (us.size() - 1) + 0.5))];
    };
    std::printf("serial latency, pty byte -> OnRxChar on the UI thread, %zu bytes\n", us.size());
    std::printf("  median %.3f ms   p99 %.3f ms   max %.3f ms\n", at(0.5) / 1000, at(0.99) / 1000, us.back() / 1000);
    close(master);
    close(slave);
    return 0;
}
