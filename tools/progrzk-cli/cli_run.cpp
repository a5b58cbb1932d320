/*
 * Runs the ports, read, compare and apply commands and returns their exit status. RunPorts lists
 * the serial ports with their USB identity, as text or JSON. RunJobs checks everything it can
 * without a device and loads the file first, returning 2 on the first problem before any port is
 * opened. Then it runs one TPortJob per port in a single QEventLoop, shows their progress on a
 * TProgressBoard and turns SIGINT and SIGTERM into interrupts through a pipe. After the loop it
 * judges each port, saves the settings files and records, and prints one report.
 */
#include "cli_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "link/record_page.h"
#include "link/settings_file_open.h"
#include "link/wire_text.h"
#include "port_job.h"
#include "report.h"
#include "run_register.h"
#include "serial/port_doctor.h"
#include "serial/port_list.h"
#include "serial/usb_identity.h"

namespace rzk::cli {

namespace {

// The flush makes each message appear at once, so progress lines on standard error and reports on
// standard output show up as they are written.
void Print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Every input error ends here: a prefixed message on standard error and the exit status 2.
int InputError(const QString& text)
{
    Print(stderr, QStringLiteral("progrzk-cli: %1\n").arg(text));
    return 2;
}

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// ------------------------------------------------------------ Ctrl+C

// The signal handler only writes a byte into a pipe; the event loop reads it.
int signalPipe[2] = {-1, -1};

// Only a write to the pipe, with errno saved and restored so the interrupted code still sees its
// own value. A failed write on a full nonblocking pipe is ignored: a byte already waiting is
// enough to wake the loop.
void OnSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

bool InstallSignalPipe()
{
    // Nonblocking, so neither the handler nor the drain loop in RunJobs can block; close-on-exec
    // keeps the pipe out of any child process.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Calls interrupted by the signal are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// ------------------------------------------------------------ progress

// One line a port on standard error: redrawn in place on a terminal, one
// plain line per change otherwise.
class TProgressBoard {
public:
    // lines_ starts with one empty text per port, in the same order as ports_, so an index names
    // the same port in both.
    explicit TProgressBoard(const QStringList& ports) : ports_(ports), lines_(ports.size())
    {
        terminal_ = ::isatty(STDERR_FILENO) == 1;
    }

    void Set(qsizetype index, const QString& text)
    {
        // Unchanged text draws nothing, so a log that is not a terminal gets a line only when a
        // port's state changes.
        if (lines_[index] == text)
            return;
        lines_[index] = text;
        if (!terminal_) {
            Print(stderr, QStringLiteral("%1: %2\n").arg(ports_[index], text));
            return;
        }
        QString out;
        // After the first draw the cursor moves up as many lines as there are ports, then every
        // line is cleared and rewritten: with 3 ports an update writes ESC[3A and three lines.
        if (drawn_)
            out += QStringLiteral("\x1b[%1A").arg(lines_.size());
        for (qsizetype i = 0; i < lines_.size(); ++i)
            out += QStringLiteral("\r\x1b[2K%1: %2\n").arg(ports_[i], lines_[i]);
        drawn_ = true;
        Print(stderr, out);
    }

private:
    QStringList ports_;
    QStringList lines_;
    bool terminal_ = false;
    bool drawn_ = false;
};

// ------------------------------------------------------------ files

// A port in a file name: the path below /dev, every character but letters,
// digits, "-" and "_" made "_" ("/dev/serial/by-id/x" -> "serial_by-id_x").
QString PortTag(const QString& port)
{
    // Only a leading /dev/ is cut off; a port outside /dev keeps its whole path, its slashes made
    // "_".
    QString name = port.startsWith(QLatin1String("/dev/")) ? port.mid(5) : port;
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_'))
            c = QLatin1Char('_');
    return name;
}

// The file of a port when several ports read at once: the port's name before
// the extension ("kns.rzk" -> "kns-ttyUSB0.rzk").
QString PortFile(const QString& out, const QString& port, bool several)
{
    // A single port writes to --out exactly as given.
    if (!several)
        return out;
    const QString name = PortTag(port);
    const QFileInfo info(out);
    // Only the last extension is kept apart: "a.b.rzk" on /dev/ttyUSB0 gives "a.b-ttyUSB0.rzk",
    // and a name without an extension gets none.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('-') + name + suffix);
}

QString SaveText(const QString& path, const std::string& text)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && file.commit())
        return {};
    return QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString());
}

QString RecordPath(const QString& dir, const QString& port)
{
    const QString name = PortTag(port);
    const LocalTime t = Clock::Now();
    // Local time as year, month and day, then hour, minute and second, zero-padded to a fixed
    // width so the names of one port sort by time; two records of one port within the same second
    // get the same name.
    const QString time = QStringLiteral("%1%2%3-%4%5%6")
                             .arg(t.year, 4, 10, QLatin1Char('0'))
                             .arg(t.month, 2, 10, QLatin1Char('0'))
                             .arg(t.day, 2, 10, QLatin1Char('0'))
                             .arg(t.hour, 2, 10, QLatin1Char('0'))
                             .arg(t.minute, 2, 10, QLatin1Char('0'))
                             .arg(t.second, 2, 10, QLatin1Char('0'));
    return QDir(dir).filePath(QStringLiteral("протокол-%1-%2.html").arg(name, time));
}

// The file of compare and apply, opened with the backup window's checks.
QString LoadFile(const QString& path, SettingsSnapshot& snapshot)
{
    // Read errors come back as they are; only parse errors get the file name in front.
    const SettingsFileBytes read = ReadSettingsFileBytes(path);
    if (!read.error.isEmpty())
        return read.error;
    const SettingsFileResult result = ParseSettingsFile(
        std::string_view(read.bytes.constData(), static_cast<std::size_t>(read.bytes.size())), Windows1251Charset());
    if (!result.snapshot) {
        QString why = Utf8(result.error);
        // A long parser message is cut to 400 characters plus an ellipsis, so the error stays one
        // readable sentence.
        if (why.size() > 400)
            why = why.left(400) + QChar(0x2026);
        return QStringLiteral("Файл %1 не прочитан. %2").arg(QFileInfo(path).fileName(), why);
    }
    snapshot = *result.snapshot;
    return {};
}

}  // namespace

// Only a failure to list the ports is an error (2). An empty list still gives 0: a note on
// standard error in text mode, an empty "ports" array with --json.
int RunPorts(const CliArgs& args)
{
    QStringList ports;
    try {
        ListSerialPorts(ports);
    } catch (const std::exception& e) {
        return InputError(QString::fromUtf8(e.what()));
    }
    QJsonArray json;
    QString text;
    for (const QString& port : ports) {
        const TUsbIdentity identity = UsbIdentityOf(port.toStdString(), TSystemRoots{});
        // The adapter text and the vendor and product fields appear only for a port whose USB
        // identity is known; otherwise the text line is the port alone.
        const QString adapter = identity.Known() ? QString::fromStdString(DescribeAdapter(identity)) : QString();
        QJsonObject entry{{QStringLiteral("port"), port}};
        if (identity.Known()) {
            entry.insert(QStringLiteral("adapter"), adapter);
            entry.insert(QStringLiteral("vendor"), QString::fromStdString(identity.vendor));
            entry.insert(QStringLiteral("product"), QString::fromStdString(identity.product));
            if (!identity.serial.empty())
                entry.insert(QStringLiteral("serial"), QString::fromStdString(VisibleText(identity.serial)));
        }
        json.append(entry);
        text += adapter.isEmpty() ? port + QLatin1Char('\n') : QStringLiteral("%1\t%2\n").arg(port, adapter);
    }
    if (args.json)
        Print(stdout, QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("ports"), json}}).toJson()));
    else if (ports.isEmpty())
        Print(stderr, QStringLiteral("Последовательных портов не найдено.\n"));
    else
        Print(stdout, text);
    return 0;
}

// The checks run in a fixed order (register, file, --json to standard output, record directory,
// overrides, groups), and every one of them comes before the signal pipe is installed and any port
// is opened.
int RunJobs(const CliArgs& args)
{
    JobPlan plan;
    // Any command other than read and compare becomes apply; main sends only these three here.
    plan.kind = args.command == Command::Read      ? JobKind::Read
                : args.command == Command::Compare ? JobKind::Compare
                                                   : JobKind::Apply;
    TRunRegister journal(args);
    if (!journal.Error().isEmpty())
        return InputError(journal.Error());
    // The register's entry is made of the commissioning record.
    plan.record = !args.recordDir.isEmpty() || journal.On();
    std::vector<SettingsGroupId> skipped;
    // Compare and apply both need the file; read never loads it.
    if (plan.kind != JobKind::Read) {
        if (const QString error = LoadFile(args.file, plan.file); !error.isEmpty())
            return InputError(error);
    }
    // Without --out the settings would go to standard output, where the JSON report would then go
    // too.
    if (plan.kind == JobKind::Read && args.out.isEmpty() && args.json)
        return InputError(QStringLiteral("С --json настройки не напечатать в стандартный вывод: укажите --out ФАЙЛ."));
    if (!args.recordDir.isEmpty() && !QFileInfo(args.recordDir).isDir())
        return InputError(QStringLiteral("Каталог для протоколов %1 не найден.").arg(args.recordDir));
    if (plan.kind == JobKind::Apply) {
        // Overrides go into the snapshot before the groups are chosen, so the group states seen
        // below are those after --set.
        if (const QString error = ApplyOverrides(plan.file, args.overrides); !error.isEmpty())
            return InputError(error);
        if (!args.groups.empty()) {
            plan.groups = args.groups;
        } else {
            // Every group the file holds values for; the others are named apart.
            for (const SettingsGroupId id : AllSettingsGroups())
                (plan.file.Group(id).state == GroupState::Read ? plan.groups : skipped).push_back(id);
            if (plan.groups.empty())
                return InputError(QStringLiteral("В файле %1 нет ни одной прочитанной группы: записывать нечего.")
                                      .arg(QFileInfo(args.file).fileName()));
        }
    }

    // Installed only now: until here Ctrl+C ends the program the default way, since nothing has
    // been opened.
    InstallSignalPipe();
    journal.Start();
    TProgressBoard board(args.ports);
    std::vector<std::unique_ptr<TPortJob>> jobs;
    // Indexed like the ports; a slot is filled only for a port whose result carries a record.
    std::vector<std::optional<TRunRegister::Handed>> entries(static_cast<std::size_t>(args.ports.size()));
    QEventLoop loop;
    int running = 0;
    for (qsizetype i = 0; i < args.ports.size(); ++i) {
        auto job = std::make_unique<TPortJob>(args.ports[i], plan);
        QObject::connect(job.get(), &TPortJob::Progress, &loop,
                         [&board, i](const QString& text) { board.Set(i, text); });
        // The last job to finish quits the loop, so every job has to emit Finished once; the
        // record goes to the register as each port ends.
        QObject::connect(job.get(), &TPortJob::Finished, &loop, [&, i, j = job.get()] {
            const PortResult& r = j->Result();
            if (r.record)
                entries[static_cast<std::size_t>(i)] = journal.Submit(*r.record);
            board.Set(i, !r.error.isEmpty() ? QStringLiteral("Не выполнено")
                         : r.interrupted    ? QStringLiteral("Прервано")
                                            : QStringLiteral("Готово"));
            if (--running == 0)
                loop.quit();
        });
        // Counted before any job starts, so a job finishing early cannot bring running to zero
        // while others are still to come.
        ++running;
        jobs.push_back(std::move(job));
    }
    int interrupts = 0;
    QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        char bytes[16];
        // Every waiting byte is drained and counted as one interrupt, so signals that arrive
        // together count once. The first interrupt stops each job after its current exchange; the
        // second and later ones also close the ports.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        ++interrupts;
        for (auto& job : jobs)
            job->Interrupt(interrupts > 1);
        journal.Hurry();
    });
    // Started from the loop, so that a job that ends at once is counted.
    QTimer::singleShot(0, &loop, [&] {
        for (auto& job : jobs)
            job->Start();
    });
    loop.exec();
    // Called after the loop, when every job has finished and every record has been submitted.
    journal.Finish();

    int exitCode = 0;
    QJsonArray json;
    QString text;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const PortResult& result = jobs[i]->Result();
        // Compare is judged against the file; apply also gets the groups left out, to name them.
        PortReport report = plan.kind == JobKind::Read      ? JudgeRead(result)
                            : plan.kind == JobKind::Compare ? JudgeCompare(result, plan.file)
                                                            : JudgeApply(result, skipped, plan.file);
        // The settings file is written only for a read that ended with a snapshot, no error, no
        // stop reason and no interrupt; a partial read writes nothing.
        if (plan.kind == JobKind::Read && result.device && result.error.isEmpty() && result.stopReason.isEmpty() &&
            !result.interrupted) {
            const std::string file = WriteSettingsFile(*result.device, Windows1251Charset());
            if (args.out.isEmpty()) {
                // With several ports and no --out, each port's file is printed one after the
                // other.
                Print(stdout, Utf8(file));
            } else {
                const QString path = PortFile(args.out, result.port, args.ports.size() > 1);
                if (const QString error = SaveText(path, file); !error.isEmpty()) {
                    // A failed save replaces the port's summary and gives the port status 1.
                    report.summary = error;
                    report.exitCode = 1;
                } else {
                    report.savedFile = path;
                }
            }
            // The key is always present for a finished read; its value stays empty when the
            // settings went to standard output or the save failed.
            report.json.insert(QStringLiteral("file"), report.savedFile);
        }
        if (const auto& entry = entries[i])
            report.json.insert(QStringLiteral("register"), QJsonObject{{QStringLiteral("uuid"), entry->uuid},
                                                                       {QStringLiteral("site"), entry->site}});
        if (result.record && !args.recordDir.isEmpty()) {
            const QString path = RecordPath(args.recordDir, result.port);
            QString error;
            // A record that cannot be saved adds an indented detail line but does not change the
            // port's status.
            if (SaveRecordHtml(RecordHtml(*result.record, Clock::Now(), RecordCopy::File), path, &error))
                report.recordFile = path;
            else
                report.details << QStringLiteral("    ") + error;
            report.json.insert(QStringLiteral("record"), report.recordFile);
        }
        report.json.insert(QStringLiteral("exit"), report.exitCode);
        report.json.insert(QStringLiteral("ok"), report.exitCode == 0);
        report.json.insert(QStringLiteral("summary"), report.summary);
        // The run's status is the worst port's status.
        exitCode = std::max(exitCode, report.exitCode);
        json.append(report.json);
        text += ReportText(report);
    }
    // An interrupted run never exits with 0, even when every port's report says 0.
    if (interrupts > 0)
        exitCode = std::max(exitCode, 1);
    // Indexed by the Command value, so this list must keep the order of the enum.
    static const char* const commands[] = {"ports", "read", "compare", "apply", "help"};
    const QJsonObject all{{QStringLiteral("command"), QString::fromLatin1(commands[static_cast<int>(args.command)])},
                          {QStringLiteral("exit"), exitCode},
                          {QStringLiteral("ports"), json}};
    // Reading to standard output keeps it for the file: the report goes to standard error.
    FILE* reportStream = plan.kind == JobKind::Read && args.out.isEmpty() ? stderr : stdout;
    Print(reportStream, args.json ? QString::fromUtf8(QJsonDocument(all).toJson()) : text);
    return exitCode;
}

}  // namespace rzk::cli
