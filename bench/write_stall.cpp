// The UI event loop's longest stall while a 2 KB command leaves the port at
// 9600 bit/s, through the real link (port, event thread, hand-off) on a
// pseudo-terminal to the simulator paced at 9600 bit/s. A pseudo-terminal's
// output queue is always empty, so the port's driver models a serial line's
// (the test driver of tests/serial/fake_driver.h): written bytes leave at
// 960 bytes a second.
//
// A 1 ms timer on the UI thread notes the longest gap between its ticks from
// just before the request until the write is reported done and the line has
// been quiet for 200 ms; the stall is that gap less the timer's 1 ms.
// Measured two ways in the same program, run after run in turn:
//   blocking - the command written with the port's SendText on the UI
//              thread, as the link wrote before (it waits until every byte
//              has left);
//   link     - RzkLink::SendRequest as it is now.
//   bench_write_stall [runs] [bytes]
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../tests/link_probe.h"
#include "../tests/serial/fake_driver.h"
#include "link/rzk_link.h"
#include "protocol/frame.h"
#include "rzk-sim/simulator.h"

using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kBaud = 9600;
constexpr double kLineBytesPerSecond = kBaud / 10.0;

double Ms(SteadyClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop for ms milliseconds.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Figures {
    double stallMs;    // longest gap between ticks, less the tick
    double callMs;     // how long the send call itself held the UI thread
    double writtenMs;  // from the call until the write was reported done
};

// The longest gap between ticks of a 1 ms timer while send() runs and until
// done() holds and 200 ms more have passed.
template <typename Send, typename Done> Figures Measure(Send send, Done done)
{
    SteadyClock::time_point last = SteadyClock::now();
    SteadyClock::duration longest{};
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = SteadyClock::now();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    Spin(20);
    longest = {};
    last = SteadyClock::now();
    const auto start = SteadyClock::now();
    send();
    const auto returned = SteadyClock::now();
    longest = std::max(longest, returned - last);
    last = returned;
    SteadyClock::time_point written{};
    QEventLoop loop;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (written == SteadyClock::time_point{} && done())
            written = SteadyClock::now();
        if (written != SteadyClock::time_point{} && SteadyClock::now() - written > std::chrono::milliseconds(200))
            loop.quit();
    });
    watch.start(5);
    if (written == SteadyClock::time_point{} && done())
        written = returned;
    loop.exec();
    tick.stop();
    return {std::max(0.0, Ms(longest) - 1.0), Ms(returned - start), Ms(written - start)};
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int bytes = argc > 2 ? std::max(16, std::atoi(argv[2])) : 2048;

    rzk::sim::Options options;
    options.probeIntervalMs = 0;
    options.paceBaud = kBaud;
    options.notice = [](const std::string&) {};
    rzk::sim::Simulator sim(options);
    sim.Start();

    auto line = std::make_shared<rzk::test::OutputModel>(kLineBytesPerSecond);
    rzk::RzkLink link;
    rzk::test::UseModel(*rzk::LinkProbe::BComPort1(link), line);
    link.OpenPort(sim.SlavePath());
    if (!link.IsOpen()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    // A write of the allowed-commands block, filled out to the size asked for;
    // its framing (checksum and LF) makes it the given size on the line.
    const std::string head = "!RZCf<cmd>", tail = "</cmd>";
    const std::string command =
        head + std::string(static_cast<std::size_t>(bytes) - head.size() - tail.size() - 3, 'a') + tail;
    const std::string wire = rzk::AddChecksum(command);
    int sent = 0;
    QObject::connect(&link, &rzk::RzkLink::Sent, [&](const std::string&) { ++sent; });

    std::printf("command %zu bytes on the line: %.0f ms at %d bit/s\n", wire.size(),
                wire.size() * 1000.0 / kLineBytesPerSecond, kBaud);
    std::printf("run  way       stall ms  call ms  written ms\n");
    std::vector<double> stallBlocking, stallLink, callBlocking, callLink;
    for (int run = 0; run < runs; ++run) {
        // Blocking: the port's SendText on the UI thread, as the link wrote before.
        {
            bool returned = false;
            const Figures f = Measure(
                [&] {
                    rzk::LinkProbe::BComPort1(link)->SendText(wire);
                    returned = true;
                },
                [&] { return returned; });
            stallBlocking.push_back(f.stallMs);
            callBlocking.push_back(f.callMs);
            std::printf("%3d  blocking  %8.1f  %7.1f  %10.1f\n", run + 1, f.stallMs, f.callMs, f.writtenMs);
        }
        Spin(300);  // the device's answer, and the quiet after it
        // The link as it is now: the request, its write reported by Sent.
        {
            const int before = sent;
            if (link.State() == rzk::LinkState::Waiting)
                rzk::LinkProbe::AnswerTimerTimer(link);
            const Figures f = Measure([&] { link.SendRequest(command); }, [&] { return sent > before; });
            stallLink.push_back(f.stallMs);
            callLink.push_back(f.callMs);
            std::printf("%3d  link      %8.1f  %7.1f  %10.1f\n", run + 1, f.stallMs, f.callMs, f.writtenMs);
        }
        Spin(300);
    }
    std::printf("median   blocking: stall %.1f ms (call %.1f ms); link: stall %.1f ms (call %.2f ms)\n",
                Median(stallBlocking), Median(callBlocking), Median(stallLink), Median(callLink));
    std::printf("worst    blocking: stall %.1f ms; link: stall %.1f ms\n",
                *std::max_element(stallBlocking.begin(), stallBlocking.end()),
                *std::max_element(stallLink.begin(), stallLink.end()));
    link.ClosePort();
    sim.Stop();
    const double worst = *std::max_element(stallLink.begin(), stallLink.end());
    return worst <= 20.0 ? 0 : 2;
}
