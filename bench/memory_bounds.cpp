// Memory of the two records that a talkative device fills: the link's traffic
// ring (the monitor shows it) and the main window's log, under a flood, and what saving
// them costs. One record per run, so that each figure starts from a clean
// process:
//
//   bench_memory_bounds ring [megabytes] [entry bytes]
//       the monitor's window (offscreen) takes `megabytes` of received chunks
//       (100 by default) of about `entry bytes` each (8192 by default: sizes
//       spread from 1 to twice that), as a fast adapter delivers them; then
//       «Сохранить…» writes the session to a scratch file;
//   bench_memory_bounds log [lines] [characters]
//       the main window's log pane (shown offscreen, 550 x 120, no wrapping)
//       takes `lines` lines (10,000 by default) of "Версия" and a reply text
//       of `characters` characters (30,000 by default); then «Сохранить в
//       файл…» writes it.
//
// Printed: resident memory growth over the empty window once the flood is in
// (after returning freed memory to the system, so it is what is held), the
// time per entry or line, the save's time, its peak resident memory over what
// was held before it, and the file's size.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <string>

#include "link/rzk_link.h"
#include "link/traffic_ring.h"
#include "ui/controls/log_pane.h"
#include "ui/controls/save_file.h"
#include "ui/monitor/traffic_monitor.h"

namespace {

// A field of /proc/self/status in kB.
long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + key.size());
    return -1;
}

// Resident memory now, after handing freed memory back to the system.
long HeldKb()
{
    malloc_trim(0);
    return StatusKb("VmRSS");
}

// The peak resident memory starts again from what is resident now.
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double Mb(long kb)
{
    return static_cast<double>(kb) / 1024.0;
}

// Deterministic sizes and bytes, so that every run sees the same flood.
struct Noise {
    unsigned state = 12345;
    unsigned Next()
    {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
};

// Times and measures a save that writes `path`.
template <typename Save> void MeasureSave(const char* what, const QString& path, long heldKb, Save save)
{
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    const bool ok = save();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const long peakKb = StatusKb("VmHWM");
    std::printf("%s: %s in %.0f ms, peak %.1f MiB over the %.1f MiB held before it, file %.1f MiB\n", what,
                ok ? "saved" : "FAILED", ms, Mb(peakKb - heldKb), Mb(heldKb), Mb(QFile(path).size() / 1024));
}

int Ring(long megabytes, long entryBytes)
{
    rzk::RzkLink link;
    rzk::TTrafficMonitor monitor(link);
    monitor.show();
    QApplication::processEvents();
    const long baseKb = HeldKb();

    const long total = megabytes * 1024 * 1024;
    std::string chunk;
    Noise noise;
    long fed = 0;
    long entries = 0;
    QElapsedTimer timer;
    timer.start();
    while (fed < total) {
        const long size = 1 + static_cast<long>(noise.Next() % static_cast<unsigned>(2 * entryBytes));
        chunk.resize(static_cast<std::size_t>(size));
        for (char& c : chunk)
            c = static_cast<char>(' ' + noise.Next() % 95);
        link.Traffic().TapReceived(chunk);
        fed += size;
        ++entries;
        // The window catches up as it does once a second under a stream.
        if (entries % 2000 == 0)
            monitor.UpdateLines();
    }
    monitor.UpdateLines();
    const double usPerEntry = static_cast<double>(timer.nsecsElapsed()) / 1e3 / static_cast<double>(entries);
    const long heldKb = HeldKb();
    std::printf("ring: %ld MiB in %ld entries (%.2f us each); kept %zu entries, dropped %llu\n", megabytes, entries,
                usPerEntry, monitor.Record().Size(), static_cast<unsigned long long>(monitor.Record().Dropped()));
    std::printf("ring: resident memory %.1f MiB over the empty window (%.1f MiB in all)\n", Mb(heldKb - baseKb),
                Mb(heldKb));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.txt"));
    MeasureSave("ring save", path, heldKb, [&] { return monitor.SaveSessionTo(path); });
    return 0;
}

int Log(long lines, long characters)
{
    QTextEdit pane;
    pane.setReadOnly(true);
    pane.setLineWrapMode(QTextEdit::NoWrap);
    pane.resize(550, 120);
    rzk::TLogPaneMenu menu(&pane, {});
    pane.show();
    QApplication::processEvents();
    const long baseKb = HeldKb();

    Noise noise;
    QString reply(static_cast<qsizetype>(characters), QLatin1Char(' '));
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < lines; ++i) {
        for (QChar& c : reply)
            c = QLatin1Char(static_cast<char>('0' + noise.Next() % 75));
        rzk::AppendLogLine(&pane, QStringLiteral("Версия"), QColor(0, 0, 255));
        rzk::AppendLogLine(&pane, reply, QColor(0, 0, 255));
        QApplication::processEvents();
    }
    const double msPerLine = static_cast<double>(timer.nsecsElapsed()) / 1e6 / static_cast<double>(lines);
    const long heldKb = HeldKb();
    std::printf("log: %ld replies of %ld characters (%.2f ms each); %d lines in the pane, %lld characters\n", lines,
                characters, msPerLine, pane.document()->blockCount(),
                static_cast<long long>(pane.document()->characterCount()));
    std::printf("log: resident memory %.1f MiB over the empty pane (%.1f MiB in all)\n", Mb(heldKb - baseKb),
                Mb(heldKb));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    MeasureSave("log save", path, heldKb, [&] {
        rzk::SaveFileAnswer answer(path);
        menu.Save();
        return QFile::exists(path);
    });
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    const long a = argc > 2 ? std::atol(argv[2]) : 0;
    const long b = argc > 3 ? std::atol(argv[3]) : 0;
    if (mode == "ring")
        return Ring(a > 0 ? a : 100, b > 0 ? b : 8192);
    if (mode == "log")
        return Log(a > 0 ? a : 10'000, b > 0 ? b : 30'000);
    std::fprintf(stderr, "usage: %s ring [megabytes] [entry bytes] | log [lines] [characters]\n", argv[0]);
    return 2;
}
