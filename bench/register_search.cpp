// The device register's searches on 100,000 sessions (5,000 sites visited
// about 20 times each, two numbers per device, 20 versions, two years), on
// SQLite and on PostgreSQL side by side (a server of the benchmark's own on a
// Unix socket, as the tests start it; skipped when its programs are missing):
// a search by site (the whole name in another case, a prefix walk), by
// number (in another form than stored), by version and a device's history.
// Each prints the 99th percentile of single searches as p99_ms.
// Targets: site and number p99 <= 50 ms, history <= 20 ms.
//   bench_register_search [--sessions=N] [benchmark options]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "../tests/register/pg_server.h"
#include "register/register_store.h"

namespace {

using namespace rzk;

// Default session count, replaced by --sessions=N in main before either store is filled; Fill,
// Sites and Pick all read it, so it must not change once a store has been filled.
int sessionCount = 100000;
// With the default count this gives 100000 / 20 = 5000 sites.
constexpr int kVisits = 20;  // sessions per site

QString SiteName(int site)
{
    // Each site's name holds its number and that number modulo 7, e.g. site 12 gets "участок 5",
    // so the name is unique per site.
    return QStringLiteral("Водозабор %1 участок %2").arg(site).arg(site % 7);
}
QString Phone(int site, int slot)
{
    // The number site * 2 + slot + 100000000 is zero-padded to 9 digits, then "9" is put in front
    // and the last 10 characters are kept. For example, site 3, slot 1 gives 100000007 and
    // "9100000007". For slots 1 and 2, each site gets two numbers that no other site shares.
    return QStringLiteral("9%1").arg(site * 2 + slot + 100000000, 9, 10, QLatin1Char('0')).right(10);
}

QString Settings(int site, int mode)
{
    SettingsSnapshot snapshot;
    snapshot.program = "ПрогРЗК 1.14";
    snapshot.saved = "2026-12-13 10:00:00";
    snapshot.Group(SettingsGroupId::Mode).state = GroupState::Read;
    snapshot.Group(SettingsGroupId::Mode).fields = {{"mode", std::to_string(mode)}};
    SettingsGroup& phones = snapshot.Group(SettingsGroupId::Phones);
    phones.state = GroupState::Read;
    // Only slots 1 and 2 carry a real number, stored as "8" + number + "11"; slots 3 to 5 hold
    // eleven zeros.
    for (int slot = 1; slot <= 5; ++slot)
        phones.fields.push_back({std::to_string(slot), slot <= 2 ? "8" + Phone(site, slot).toStdString() + "11"
                                                                 : std::string("00000000000")});
    return QString::fromStdString(WriteSettingsFile(snapshot, RegisterCharset()));
}

bool Fill(RegisterStore& store)
{
    // Same as Sites(); the floor of 1 keeps i % sites defined when fewer than 20 sessions are
    // asked for.
    const int sites = std::max(1, sessionCount / kVisits);
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0));
    QList<RegisterEntry> batch;
    for (int i = 0; i < sessionCount; ++i) {
        // Sessions cycle through the sites in order, so each site is visited sessionCount / sites
        // times, 20 by default.
        const int site = i % sites;
        RegisterEntry e = NewRegisterEntry();
        // Sessions are 600 s apart: 100000 × 600 s is about 694 days, roughly two years from the
        // start.
        e.time = start.addSecs(static_cast<qint64>(i) * 600);
        e.engineer = QStringLiteral("Инженер %1").arg(i % 30);
        e.site = SiteName(site);
        e.port = QStringLiteral("/dev/ttyUSB0");
        e.adapter = QStringLiteral("0403:6001 FTDI A%1").arg(i % 40);
        // Versions cycle through 20 values, v3.00 to v3.19, zero-padded so they sort and compare
        // as the version search builds them.
        e.version = QStringLiteral("RZK65 v3.%1").arg(i % 20, 2, 10, QLatin1Char('0'));
        e.initialSettings = Settings(site, i % 4);
        // The final mode is the initial mode plus one modulo 4, the same value the recorded write
        // command sends.
        e.finalSettings = Settings(site, (i + 1) % 4);
        e.writes = {{e.time,
                     QStringLiteral("Режим работы"),
                     QStringLiteral("!RZSR%1").arg((i + 1) % 4),
                     QStringLiteral("confirmed"),
                     QStringLiteral("$RZSR"),
                     {}}};
        e.checks = QStringLiteral("Уровень сигнала 17-21");
        e.note = QStringLiteral("Плановый осмотр");
        batch.append(e);
        // Entries are stored in batches of 5000, plus the remainder at the end; a negative AddAll
        // result counts as failure and stops the fill.
        if (batch.size() == 5000 || i + 1 == sessionCount) {
            if (store.AddAll(batch) < 0) {
                std::fprintf(stderr, "fill: %s\n", qPrintable(store.Error()));
                return false;
            }
            batch.clear();
        }
    }
    return true;
}

// Runs search(k) for k = 0, 1, ... and reports the 99th percentile.
template <typename Search> void Measure(benchmark::State& state, RegisterStore& store, Search search)
{
    std::vector<double> ms;
    std::size_t rows = 0;
    int k = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto found = search(store, k++);
        // Only the search call itself is timed; the sample is kept before the result is checked.
        ms.push_back(timer.nsecsElapsed() / 1e6);
        // A failed search ends the benchmark with the store's error, before any counters are set.
        if (!found) {
            state.SkipWithError(qPrintable(store.Error()));
            return;
        }
        rows += found->size();
        benchmark::DoNotOptimize(found);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    // For 1000 samples the index is 990, for 300 it is 297; the min keeps the index in range when
    // very few samples exist.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    // The average number of rows per search.
    state.counters["rows"] = static_cast<double>(rows) / std::max<std::size_t>(1, ms.size());
}

int Sites()
{
    return std::max(1, sessionCount / kVisits);
}
// Spread over all sites, not in order.
int Pick(int k)
{
    // Multiplying by 7919 before the modulo jumps across sites instead of walking them in order.
    // With 5000 sites, k = 1 gives 2919. Because 7919 is prime, the first Sites() values of k hit
    // every site once whenever Sites() is not a multiple of 7919. The long long keeps k * 7919
    // from overflowing int.
    return static_cast<int>((static_cast<long long>(k) * 7919) % Sites());
}

void AddSearches(const char* name, RegisterStore* store)
{
    // The lambdas keep the raw store pointer, so the stores must outlive RunSpecifiedBenchmarks.
    benchmark::RegisterBenchmark((std::string(name) + "/site").c_str(),
                                 [store](benchmark::State& state) {
                                     Measure(state, *store, [](RegisterStore& s, int k) {
                                         // The full name is upper-cased, so it differs in case
                                         // from the stored name.
                                         return s.Search({.site = SiteName(Pick(k)).toUpper()});
                                     });
                                 })
        ->Iterations(1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/site_prefix").c_str(),
                                 [store](benchmark::State& state) {
                                     Measure(state, *store, [](RegisterStore& s, int k) {
                                         // A lower-case prefix "водозабор N" with N below 100. It
                                         // also begins longer names, e.g. "водозабор 12" begins
                                         // the names of sites 12, 120 to 129, 1200 and so on.
                                         return s.Search({.site = QStringLiteral("водозабор %1").arg(Pick(k) % 100)});
                                     });
                                 })
        ->Iterations(300)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/phone").c_str(),
                                 [store](benchmark::State& state) {
                                     Measure(state, *store, [](RegisterStore& s, int k) {
                                         // The number gets a "+7 " prefix, while the settings
                                         // store it as "8" + number + "11"; the slot alternates
                                         // between 1 and 2.
                                         return s.Search({.phone = QStringLiteral("+7 ") + Phone(Pick(k), 1 + k % 2)});
                                     });
                                 })
        ->Iterations(1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        (std::string(name) + "/version_100").c_str(),
        [store](benchmark::State& state) {
            Measure(state, *store, [](RegisterStore& s, int k) {
                // All 20 versions are queried in turn; each one matches about 5000 sessions by
                // default, capped at 100 rows.
                return s.Search(
                    {.version = QStringLiteral("RZK65 v3.%1").arg(k % 20, 2, 10, QLatin1Char('0')), .limit = 100});
            });
        })
        ->Iterations(300)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string(name) + "/history").c_str(),
                                 [store](benchmark::State& state) {
                                     Measure(state, *store, [](RegisterStore& s, int k) {
                                         return s.History(QStringLiteral("site:") + SiteName(Pick(k)).toLower());
                                     });
                                 })
        ->Iterations(1000)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // --sessions= is taken out here, so only the remaining arguments reach benchmark::Initialize.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sessions=", 11) == 0)
            sessionCount = std::max(1, std::atoi(argv[i] + 11));
        else
            args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    // Initialize may change count and the array; args must outlive this call.
    benchmark::Initialize(&count, args.data());

    // The temporary directory holds the SQLite file until main returns.
    QTemporaryDir dir;
    auto sqlite = std::make_unique<RegisterStore>();
    QElapsedTimer timer;
    timer.start();
    if (!sqlite->Open(SqliteRegisterConfig(dir.filePath(QStringLiteral("register.sqlite")))) || !Fill(*sqlite)) {
        std::fprintf(stderr, "SQLite: %s\n", qPrintable(sqlite->Error()));
        return 1;
    }
    // The reported time covers opening and filling the store.
    std::fprintf(stderr, "SQLite: %d sessions stored in %.1f s\n", sessionCount, timer.elapsed() / 1000.0);
    AddSearches("sqlite", sqlite.get());

    auto server = std::make_unique<rzk::test::PgServer>();
    auto postgres = std::make_unique<RegisterStore>();
    // Without a running server, only the SQLite searches are registered and run.
    if (!server->Running()) {
        std::fprintf(stderr, "PostgreSQL skipped: %s\n", qPrintable(server->Why()));
    } else {
        timer.restart();
        if (!postgres->Open(server->NewDatabase()) || !Fill(*postgres)) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(postgres->Error()));
            return 1;
        }
        std::fprintf(stderr, "PostgreSQL: %d sessions stored in %.1f s\n", sessionCount, timer.elapsed() / 1000.0);
        AddSearches("postgres", postgres.get());
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The PostgreSQL store is destroyed before the server it is connected to.
    postgres.reset();
    server.reset();
    return 0;
}
