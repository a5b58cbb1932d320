// Frame layer figures, measured through the real link (port, event thread,
// receive buffer, quiet timer, dispatch):
//  1. overhead: time from the last byte of a reply written on the device side
//     of a pseudo-terminal to its dispatch, minus the 150 ms quiet interval;
//  2. the same overhead with the traffic monitor closed (the link's ring
//     records alone) and open, in alternating blocks of one run: the
//     monitor's window shown (offscreen) with the ring already full (100,000 lines, so every new line also drops
//     one), and the time the window takes to bring 1,000 new lines into view;
//  3. the same overhead with session recording off and on, in alternating
//     blocks of one run: on, a session recorder fed by the link's sent texts
//     and replies, and every 10 replies the record made into a new revision
//     of its entry and handed to the register's writer, which stores it in a
//     SQLite file from its own thread while the replies go on (as the
//     window's registrar and the headless program do, only far more often);
//     a third kind of block makes the entries without storing them;
//  4. the initial read sequence (version, mode, numbers, table) against the
//     simulated device paced at 9600 bit/s, compared with the line's limit:
//     reply bytes / 960 per second + 4 x 150 ms (commands travel unpaced on a
//     pseudo-terminal, so only the device's bytes are paced).
//
//   bench_frame_dispatch [samples] [sequences] [recording]
// ("recording" as the third argument: only the recording's figures).
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "link/rzk_link.h"
#include "link/session_entry.h"
#include "link/session_record.h"
#include "protocol/frame.h"
#include "register/register_store.h"
#include "register/register_writer.h"
#include "rzk-sim/simulator.h"
#include "ui/monitor/traffic_model.h"
#include "ui/monitor/traffic_monitor.h"

using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Runs the event loop until done() or the time-out; false on time-out. It
// sleeps in the event loop between events, so the measurement does not share
// the machine with a spinning wait.
template <typename F> bool SpinUntil(F done, int timeoutMs)
{
    bool timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; });
    guard.start(timeoutMs);
    while (!done()) {
        if (timedOut)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Only what the initial sequence needs: replies advance it; nothing else.
class SequenceContext : public rzk::ReplyContext {
public:
    explicit SequenceContext(rzk::RzkLink& link) : link_(link) {}
    int ActiveWindow() const override { return 0; }
    int DecimalPoint() const override { return 3; }  // known: no sensor follow-up
    void AddLog(const std::string&, rzk::LogKind) override {}
    void AddDeviceLog(const std::string&, rzk::LogKind) override {}
    void SendCommand(const std::string& text) override { link_.SendCommand(text); }
    void SendNextInitialRequest() override { link_.SendNextInitialRequest(); }
    void SetOperatingMode(int) override {}
    void ParsePhones(const std::string&) override {}
    void SendNextPhone() override {}
    void ParseDeviceTable(const std::string&) override {}
    void DeviceTableWritten() override {}
    void ParseFtpBlock(const std::string&) override {}
    void ParseTransferModes(const std::string&) override {}
    void ParseWaterBlock(const std::string&) override {}
    void ParseDrainageBlock(const std::string&) override {}
    void ParseOptionsBlock(const std::string&) override {}
    void ParseAllowedCommands(const std::string&) override {}
    void ParseStatusReply(const std::string&) override {}
    void ParseKeyReply(const std::string&) override {}
    void ParseSensorChannelReply(const std::string&) override {}
    void ParseCalibrationReply(const std::string&) override {}

private:
    rzk::RzkLink& link_;
};

// The machine's own timer lateness: plain 150 ms sleeps. On a virtual machine
// this alone can be tens of milliseconds late now and then; it is the floor
// under the overhead figures.
void MeasureBaseline(int samples)
{
    std::vector<double> late;
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        late.push_back(Ms(Clock::now() - start) - 150.0);
    }
    std::printf("baseline: a plain 150 ms sleep is late by median %.3f ms, p99 %.3f ms, max %.3f ms\n",
                Percentile(late, 0.5), Percentile(late, 0.99), Percentile(late, 1.0));
}

// A pseudo-terminal in raw mode: its device side's descriptor, and the name
// the link opens.
bool OpenRawPty(int* master, char (&name)[256])
{
    int slave = -1;
    if (openpty(master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return false;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    close(slave);
    return true;
}

// Writes a reply on the device side and waits for the link to dispatch it:
// the time beyond the quiet interval in ms; nothing (said why) on failure.
std::optional<double> OneReply(int master, const std::string& frame, const int& replies,
                               const Clock::time_point& dispatched)
{
    const int before = replies;
    if (write(master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
        std::perror("write");
        return std::nullopt;
    }
    const auto sent = Clock::now();
    if (!SpinUntil([&] { return replies > before; }, 2000)) {
        std::fprintf(stderr, "no dispatch within 2 s\n");
        return std::nullopt;
    }
    return Ms(dispatched - sent) - 150.0;
}

int MeasureOverhead(int samples)
{
    int master = -1;
    char name[256];
    if (!OpenRawPty(&master, name))
        return 1;

    rzk::RzkLink link;
    link.OpenPort(name);

    Clock::time_point dispatched{};
    int replies = 0;
    QObject::connect(&link, &rzk::RzkLink::ReplyReceived, [&](const std::string&) {
        dispatched = Clock::now();
        ++replies;
    });

    const std::string frame = rzk::AddChecksum("$RZSC02");
    std::vector<double> overhead;
    for (int i = 0; i < samples; ++i) {
        const std::optional<double> ms = OneReply(master, frame, replies, dispatched);
        if (!ms)
            return 1;
        overhead.push_back(*ms);
        if (std::getenv("RZK_BENCH_VERBOSE") && overhead.back() > 2.0)
            std::printf("  sample %d: %.3f ms\n", i, overhead.back());
    }
    link.ClosePort();
    close(master);
    std::printf("reply dispatch overhead beyond the 150 ms quiet interval, %d replies:\n", samples);
    std::printf("  median %.3f ms, p99 %.3f ms, min %.3f ms, max %.3f ms\n", Percentile(overhead, 0.5),
                Percentile(overhead, 0.99), Percentile(overhead, 0.0), Percentile(overhead, 1.0));
    return 0;
}

// The reply dispatch overhead with the traffic monitor closed and open:
// blocks of replies alternate between the two, so both see the same machine.
int MeasureMonitorCost(int samples)
{
    int master = -1;
    char name[256];
    if (!OpenRawPty(&master, name))
        return 1;

    rzk::RzkLink link;
    link.OpenPort(name);
    Clock::time_point dispatched{};
    int replies = 0;
    QObject::connect(&link, &rzk::RzkLink::ReplyReceived, [&](const std::string&) {
        dispatched = Clock::now();
        ++replies;
    });

    // The monitor with a full ring: a hundred thousand lines of the usual
    // kinds, every one a row of its table.
    rzk::TTrafficMonitor monitor(link);
    const std::string command = rzk::AddChecksum("!RZSC");
    const std::string frame = rzk::AddChecksum("$RZSC02");
    for (std::size_t i = 0; i < rzk::TrafficRing::kDefaultCapacity / 2; ++i) {
        monitor.Record().TapSent(command, rzk::SentKind::Command);
        monitor.Record().TapQuiet(frame, rzk::BufferKind::Frame, true);
    }
    monitor.UpdateLines();

    // Shown, the window follows the link's ring; hidden, the ring records alone.
    const auto setOpen = [&](bool open) {
        monitor.setVisible(open);
        SpinUntil([] { return false; }, 300);  // the window settles
    };

    constexpr int kBlocks = 10;
    const int perBlock = std::max(1, samples / kBlocks);
    std::vector<double> closedMs, openMs;
    for (int block = 0; block < 2 * kBlocks; ++block) {
        const bool open = block % 2 == 1;
        setOpen(open);
        for (int i = 0; i < perBlock; ++i) {
            const int before = replies;
            if (write(master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) {
                std::perror("write");
                return 1;
            }
            const auto sent = Clock::now();
            if (!SpinUntil([&] { return replies > before; }, 2000)) {
                std::fprintf(stderr, "no dispatch in block %d\n", block);
                return 1;
            }
            (open ? openMs : closedMs).push_back(Ms(dispatched - sent) - 150.0);
        }
    }
    setOpen(true);
    const auto dropped = monitor.Record().Dropped();
    const int rows = monitor.Model().rowCount();

    // Bringing 1,000 new lines into view: the ring drops as many, the rows
    // follow, the table is laid out and painted.
    std::vector<double> updateMs;
    for (int run = 0; run < 20; ++run) {
        for (int i = 0; i < 500; ++i) {
            monitor.Record().TapSent(command, rzk::SentKind::Command);
            monitor.Record().TapQuiet(frame, rzk::BufferKind::Frame, true);
        }
        const auto start = Clock::now();
        monitor.UpdateLines();
        updateMs.push_back(Ms(Clock::now() - start));
    }
    link.ClosePort();
    close(master);

    const double closed = Percentile(closedMs, 0.5);
    const double opened = Percentile(openMs, 0.5);
    std::printf("reply dispatch overhead with the traffic monitor, %zu replies each, alternating blocks of %d:\n",
                closedMs.size(), perBlock);
    std::printf("  monitor closed: median %.3f ms, p99 %.3f ms, min %.3f ms\n", closed, Percentile(closedMs, 0.99),
                Percentile(closedMs, 0.0));
    std::printf("  monitor open:   median %.3f ms, p99 %.3f ms, min %.3f ms (%d rows, %llu lines dropped)\n", opened,
                Percentile(openMs, 0.99), Percentile(openMs, 0.0), rows, static_cast<unsigned long long>(dropped));
    std::printf("  open / closed: median %.3f, min %.3f\n", opened / closed,
                Percentile(openMs, 0.0) / Percentile(closedMs, 0.0));
    std::printf("monitor window bringing 1,000 new lines into a full ring's view: median %.2f ms, max %.2f ms\n",
                Percentile(updateMs, 0.5), Percentile(updateMs, 1.0));
    return 0;
}

// Settings at the end of the size a full read gives: every group read, each
// field as often as it may stand.
rzk::SettingsSnapshot FullSettings()
{
    rzk::SettingsSnapshot snapshot;
    snapshot.program = "ПрогРЗК 1.14";
    snapshot.saved = "2026-12-13 10:00:00";
    for (const rzk::SettingsGroupId id : rzk::AllSettingsGroups()) {
        rzk::SettingsGroup& group = snapshot.Group(id);
        group.state = rzk::GroupState::Read;
        for (const auto& kind : rzk::SettingsGroupFields(id))
            for (int i = 0; i < std::min(kind.maxCount, 32); ++i)
                group.fields.push_back({std::string(kind.name), "89161234567"});
    }
    return snapshot;
}

double ProcessCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

int MeasureRecordingCost(int samples)
{
    int master = -1;
    char name[256];
    if (!OpenRawPty(&master, name))
        return 1;

    QTemporaryDir dir;
    rzk::RegisterWriter::Options options;
    options.config = rzk::SqliteRegisterConfig(dir.filePath(QStringLiteral("register.sqlite")));
    options.queuePath = dir.filePath(QStringLiteral("register-queue.jsonl"));
    rzk::RegisterWriter writer(options);
    std::atomic<int> stored{0};
    QObject::connect(
        &writer, &rzk::RegisterWriter::Stored, &writer, [&](const QString&) { ++stored; }, Qt::DirectConnection);
    writer.Start();

    rzk::RzkLink link;
    link.OpenPort(name);
    rzk::SessionRecorder recorder;
    recorder.Start(name);
    recorder.SetFinalSettings(FullSettings());
    rzk::SessionEntryContext context;
    context.uuid = rzk::NewRegisterEntry().uuid;
    context.engineer = QStringLiteral("Петров П. П.");
    context.site = QStringLiteral("Насосная 1");

    // The recording's slots come first: the reply's dispatch below is
    // stamped after them, as the window's own handling of a reply waits for
    // the collector's.
    constexpr int kEntryEvery = 10;
    // Off; recorded with the entries made but not handed over (what the
    // link's thread does alone); recorded and stored by the writer.
    enum Mode { Off, Made, Stored };
    int mode = Off;
    int sinceEntry = 0;
    int submitted = 0;
    std::vector<double> handingMs;  // making the entry and handing it over, on the link's thread
    QObject::connect(&link, &rzk::RzkLink::Sent, [&](const std::string& wire) {
        if (mode != Off)
            recorder.OnSent(wire);
    });
    QObject::connect(&link, &rzk::RzkLink::ReplyReceived, [&](const std::string& frame) {
        if (mode == Off)
            return;
        recorder.OnReply(frame);
        if (++sinceEntry < kEntryEvery)
            return;
        sinceEntry = 0;
        ++context.revision;
        const auto start = Clock::now();
        const rzk::RegisterEntry entry = rzk::SessionEntry(recorder.Record(), context);
        if (mode == Stored && writer.Submit(entry))
            ++submitted;
        handingMs.push_back(Ms(Clock::now() - start));
    });
    Clock::time_point dispatched{};
    int replies = 0;
    QObject::connect(&link, &rzk::RzkLink::ReplyReceived, [&](const std::string&) {
        dispatched = Clock::now();
        ++replies;
    });

    const std::string frame = rzk::AddChecksum("$RZSC02");
    constexpr int kBlocks = 10;
    const int perBlock = std::max(kEntryEvery, samples / kBlocks);
    std::vector<double> overheadMs[3];
    double cpuMs[3] = {};
    for (int block = 0; block < 3 * kBlocks; ++block) {
        mode = block % 3;
        SpinUntil([] { return false; }, 300);  // the writer of the block before settles
        const double cpuBefore = ProcessCpuMs();
        for (int i = 0; i < perBlock; ++i) {
            const std::optional<double> ms = OneReply(master, frame, replies, dispatched);
            if (!ms)
                return 1;
            overheadMs[mode].push_back(*ms);
        }
        cpuMs[mode] += ProcessCpuMs() - cpuBefore;
    }
    link.ClosePort();
    close(master);
    SpinUntil([&] { return writer.Waiting() == 0; }, 10000);

    const char* const titles[] = {"recording off:          ", "recorded, entries made: ", "recorded and stored:    "};
    std::printf("reply dispatch overhead with session recording, %zu replies each, alternating blocks of %d:\n",
                overheadMs[Off].size(), perBlock);
    for (int m = Off; m <= Stored; ++m)
        std::printf("  %smedian %.3f ms, p99 %.3f ms, max %.3f ms; process CPU %.3f ms a reply\n", titles[m],
                    Percentile(overheadMs[m], 0.5), Percentile(overheadMs[m], 0.99), Percentile(overheadMs[m], 1.0),
                    cpuMs[m] / static_cast<double>(overheadMs[m].size()));
    std::printf("  an entry every %d replies: made in median %.3f ms, max %.3f ms; %d handed over, %d stored, %d "
                "waiting\n",
                kEntryEvery, Percentile(handingMs, 0.5), Percentile(handingMs, 1.0), submitted, stored.load(),
                writer.Waiting());
    const double off = Percentile(overheadMs[Off], 0.99);
    const double on = Percentile(overheadMs[Stored], 0.99);
    std::printf("  stored / off: p99 over the quiet interval %.3f; p99 of the whole reply time %.4f (target <= "
                "1.05)\n",
                on / off, (150.0 + on) / (150.0 + off));
    return 0;
}

int MeasureSequence(int sequences)
{
    rzk::sim::Options options;
    options.probeIntervalMs = 0;
    options.paceBaud = 9600;
    rzk::sim::Simulator sim(options);
    sim.Start();

    rzk::RzkLink link;
    SequenceContext context(link);
    link.SetReplyContext(&context);
    link.OpenPort(sim.SlavePath());

    std::vector<std::string> frames;
    Clock::time_point lastTable{};
    QObject::connect(&link, &rzk::RzkLink::ReplyReceived, [&](const std::string& f) {
        frames.push_back(f);
        if (f.size() > 4 && f[4] == 'c')
            lastTable = Clock::now();
    });

    sim.SendProbe();
    if (!SpinUntil([&] { return link.InitialRequestCounter() >= 4 && !frames.empty() && frames.back()[4] == 'c'; },
                   10000)) {
        std::fprintf(stderr, "the handshake and first sequence did not complete\n");
        return 1;
    }

    std::vector<double> ratios;
    for (int run = 0; run < sequences; ++run) {
        frames.clear();
        link.SetInitialRequestCounter(0);
        const auto start = Clock::now();
        link.SendNextInitialRequest();
        if (!SpinUntil([&] { return frames.size() == 4 && frames.back()[4] == 'c'; }, 10000)) {
            std::fprintf(stderr, "sequence %d did not complete\n", run);
            return 1;
        }
        std::size_t replyBytes = 0;
        for (const auto& f : frames)
            replyBytes += f.size() + 1;  // with its LF; collection drops nothing else for these
        const double took = Ms(lastTable - start);
        const double limit = static_cast<double>(replyBytes) / 960.0 * 1000.0 + 4 * 150.0;
        ratios.push_back(took / limit);
        std::printf("  sequence %d: %.1f ms for %zu reply bytes; limit %.1f ms; %+.2f %%\n", run, took, replyBytes,
                    limit, (took / limit - 1.0) * 100.0);
    }
    std::printf("initial read sequence at 9600 bit/s, %d runs: median %+.2f %% against the limit, worst %+.2f %%\n",
                sequences, (Percentile(ratios, 0.5) - 1.0) * 100.0, (Percentile(ratios, 1.0) - 1.0) * 100.0);
    link.ClosePort();
    sim.Stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The traffic monitor is a window: without a display it is drawn offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int samples = argc > 1 ? std::atoi(argv[1]) : 200;
    const int sequences = argc > 2 ? std::atoi(argv[2]) : 10;
    if (argc > 3 && std::string(argv[3]) == "recording")
        return MeasureRecordingCost(samples > 0 ? samples : 200);
    MeasureBaseline(samples > 0 ? samples : 200);
    if (int rc = MeasureOverhead(samples > 0 ? samples : 200))
        return rc;
    if (int rc = MeasureMonitorCost(samples > 0 ? samples : 200))
        return rc;
    if (int rc = MeasureRecordingCost(samples > 0 ? samples : 200))
        return rc;
    return MeasureSequence(sequences > 0 ? sequences : 10);
}
