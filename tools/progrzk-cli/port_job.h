#pragma once
// One port's job: its own link, opened as "Пуск" opens it, the handshake
// ("at+gmm" answered, "$DEDAV" confirmed) and the initial reads, then the
// backup session's read or write, and the port closed. Every port of a run
// has its own job in the one event loop; the link is asynchronous, so no job
// waits for another, and one that fails stops no other.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/backup_session.h"
#include "link/reply_router.h"
#include "link/rzk_link.h"
#include "link/session_record.h"
#include "protocol/settings_file.h"

namespace rzk::cli {

enum class JobKind { Read, Compare, Apply };

// What a job is to do (the same for every port of a run).
struct JobPlan {
    JobKind kind = JobKind::Read;
    SettingsSnapshot file;                // compare, apply: the file (with the --set values)
    std::vector<SettingsGroupId> groups;  // apply: the groups to write, in order
    bool record = false;                  // keep the commissioning record
    int connectTimeoutMs = 20000;         // how long the device may take to connect
};

struct PortResult {
    QString port;
    int exitCode = 0;  // 0 done, 1 the device differs, refused, failed or stopped, 2 the port does not open
    QString error;     // why the job as a whole failed (empty: it ran)
    QString doctor;    // the port doctor's findings for a port that does not open
    bool connected = false;
    bool interrupted = false;
    QString stopReason;                      // the session stopped early (the port closed)
    std::optional<SettingsSnapshot> device;  // read, compare: what was read
    std::vector<GroupWriteResult> writes;    // apply
    std::optional<SessionRecord> record;     // when kept
    // Figures of the exchange.
    qint64 connectMs = 0;  // from opening to the end of the initial reads
    qint64 jobMs = 0;      // the session's read or write
    std::size_t sentBytes = 0;
    std::size_t receivedBytes = 0;
    int replies = 0;
};

class TPortJob : public QObject {
    Q_OBJECT
public:
    TPortJob(const QString& port, const JobPlan& plan, QObject* parent = nullptr);
    ~TPortJob() override;

    void Start();
    // Ctrl+C: the exchange in flight finishes (a group being written is read
    // back and reported as it is), then the port closes. hard: the port
    // closes at once; the group in flight is reported not confirmed.
    void Interrupt(bool hard);

    bool Done() const { return done_; }
    const PortResult& Result() const { return result_; }
    const QString& Port() const { return result_.port; }

signals:
    // What the job is doing now, one line.
    void Progress(const QString& text);
    void Finished();

private:
    void OnLogLine(const QString& text);
    void BeginSession();
    void OnSessionFinished();
    void Fail(const QString& error, int exitCode = 1);
    void End();

    JobPlan plan_;
    PortResult result_;
    RzkLink link_;
    TReplyRouter router_;
    TBackupSession session_;
    std::unique_ptr<SessionRecorder> recorder_;
    QTimer connectTimer_;
    QElapsedTimer clock_;
    bool sessionStarted_ = false;
    bool done_ = false;
};

}  // namespace rzk::cli
