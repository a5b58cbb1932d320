#pragma once
// The settings backup's sequencer: it reads every settings group of the
// connected device into a snapshot, or writes chosen groups of a saved
// snapshot and reads each back. No widgets: the backup window drives it and
// shows what it reports.
//
// It talks through the link's private requests, one exchange at a time: the
// answers come to it alone, so no window's controls are overwritten and the
// active settings window number is not touched. When another exchange is
// waiting (a window's read, the initial reads after a connection) it waits
// for the link to become idle and goes on; when the port closes it stops.
// A request that gets no answer, or only a broken one, is asked once more
// before its group is recorded as not answered.
#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "protocol/settings_backup.h"
#include "protocol/settings_file.h"

namespace rzk {

class RzkLink;

// What became of one group of a write.
struct GroupWriteResult {
    enum class Outcome {
        Written,         // every command accepted and the group read back equal
        Refused,         // the device refused a command (answer holds what it said)
        NoAnswer,        // a command got no answer
        Mismatch,        // accepted, but the read-back differs (differences)
        ReadBackFailed,  // accepted, but the read-back was refused or not answered
        NotWritable,     // the saved group cannot be written (problem says why); nothing sent
        Cancelled,       // not written: the session was cancelled before it
    };
    SettingsGroupId id = SettingsGroupId::Mode;
    Outcome outcome = Outcome::Cancelled;
    std::string answer;                        // Refused: the device's answer (wire bytes)
    std::string field;                         // NotWritable: the field refused (empty: the group as a whole)
    std::string problem;                       // NotWritable: why (UTF-8)
    std::vector<FieldDifference> differences;  // Mismatch: saved value, then the device's
    SettingsGroup readBack;                    // the group as read after the write
};

// "записано и прочитано обратно без расхождений", "отказ устройства", ... (UTF-8).
QString OutcomeText(const GroupWriteResult& result);

// What writing a saved group takes: its commands, or, when there are none,
// why it cannot be written. Every value is checked against the field rules
// first, so a refused value names its field; nothing of a refused group is
// sent.
struct GroupWritePlan {
    std::vector<std::string> commands;
    std::string field;    // the first field whose value the rules refuse (empty: the group as a whole)
    std::string problem;  // why (UTF-8), when there are no commands
};
GroupWritePlan PlanGroupWrite(const SettingsGroup& group);
// Why a group is not written, "поле «mode» — содержит перевод строки" (UTF-8).
QString RefusalText(const std::string& field, const std::string& problem);

class TBackupSession : public QObject {
    Q_OBJECT
public:
    explicit TBackupSession(RzkLink& link, QObject* parent = nullptr);

    // Reads the version and every group into a new snapshot (program and
    // time filled in). false when a session is already running.
    bool StartRead();
    // Writes the given groups of a saved snapshot, each followed by its read
    // back. false when a session is already running.
    bool StartWrite(const SettingsSnapshot& saved, const std::vector<SettingsGroupId>& groups);
    // Stops after the exchange in flight: the groups not finished stay not
    // read (a read) or are reported cancelled (a write).
    void Cancel();

    bool Running() const { return running_; }
    bool Cancelled() const { return cancelled_; }
    // Why the session stopped early (UTF-8), empty when it ran to its end.
    const QString& StopReason() const { return stopReason_; }

    // The snapshot of the last read (as far as it came).
    const SettingsSnapshot& Snapshot() const { return snapshot_; }
    // The results of the last write, one per group asked for, in order.
    const std::vector<GroupWriteResult>& WriteResults() const { return results_; }

signals:
    // Group `index` (1-based) of `count` has begun.
    void Progress(int index, int count, rzk::SettingsGroupId group);
    // The session has ended (run to its end, cancelled or stopped).
    void Finished();

private:
    enum class Phase { Version, Read, Write, ReadBack };

    void Begin(int groupCount);
    void Step();
    void StartGroup();
    void Send(const std::string& command);
    void OnAnswer(const std::optional<std::string>& frame);
    void OnReadAnswer(const std::optional<std::string>& frame);
    void OnWriteAnswer(const std::optional<std::string>& frame);
    void EndReadGroup(GroupState state, const std::string& answer = {});
    void EndWriteGroup();
    void NextGroup();
    void Finish(const QString& reason = {});
    void FollowDecimalPoint(const SettingsGroup& group);

    RzkLink& link_;
    bool running_ = false;
    bool cancelled_ = false;
    bool waitingForLink_ = false;
    QString stopReason_;
    Phase phase_ = Phase::Read;
    bool writing_ = false;  // the session writes (else it only reads)

    SettingsSnapshot snapshot_;  // the read
    SettingsSnapshot saved_;     // the write's source
    std::vector<SettingsGroupId> groups_;
    std::size_t groupIndex_ = 0;
    std::vector<std::string> commands_;
    std::size_t commandIndex_ = 0;
    std::string pending_;  // the command in flight
    int tries_ = 0;
    SettingsGroup current_;  // the group being read (or read back)
    std::vector<GroupWriteResult> results_;
};

}  // namespace rzk
