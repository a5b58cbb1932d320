#pragma once
// The device register of a read, compare or apply run: each port's session
// goes to the register by itself, as the window's sessions do. The register
// is the one the program's settings name, or the one --register names; the
// engineer is the one the settings name. The site is --site, remembered for
// the device's dispatcher numbers, or else the site remembered for them;
// the program never asks.
//
// One writer for the run, started before the ports are opened: an entry is
// handed over when its port's job ends, and the run waits for the writer at
// most kRegisterWaitMs before it exits. What the register could not take
// waits in the queue file for the next run of either program. Nothing here
// changes a job's outcome or the exit status: trouble with the register is
// said once on standard error.
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

#include "cli_args.h"
#include "register/register_config.h"

namespace rzk {
class RegisterWriter;
struct SessionRecord;
}  // namespace rzk

namespace rzk::cli {

inline constexpr int kRegisterWaitMs = 10000;

class TRunRegister {
public:
    // Reads the program's settings. An --register the program does not take
    // is an input error (Error).
    explicit TRunRegister(const CliArgs& args);
    ~TRunRegister();

    const QString& Error() const { return error_; }
    // Sessions are recorded (and the port jobs must keep their records).
    bool On() const { return on_; }

    void Start();

    struct Handed {
        QString uuid;
        QString site;
    };
    // The port's session as an entry; nothing when the register is off, the
    // session is not worth keeping or the writer would not take it.
    std::optional<Handed> Submit(const SessionRecord& record);

    // Waits until every entry is stored or safe in the queue file (at most
    // waitMs), stops the writer and says on standard error what went wrong
    // and how many entries wait to be sent.
    void Finish(int waitMs = kRegisterWaitMs);
    // Ctrl+C: Finish waits no longer (the entries not stored go to the queue file).
    void Hurry() { hurry_ = true; }

private:
    void Note(const QString& problem, QStringList& into);

    QString error_;
    bool on_ = false;
    RegisterConfig config_;
    QString queuePath_;
    QString engineer_;
    std::optional<QString> site_;
    std::unique_ptr<RegisterWriter> writer_;
    // Guarded by mutex_: the writer reports from its own thread.
    std::mutex mutex_;
    QStringList problems_;        // the run's own
    QStringList writerProblems_;  // said only when an entry of the run did not reach the register
    QStringList handed_;          // the entries' uuids
    int stored_ = 0;              // of those, in the register
    bool hurry_ = false;
};

}  // namespace rzk::cli
