#pragma once
// Keeps the commissioning record of the session: on "Пуск" (the port opening)
// it starts a record when none is kept and the engineer wants one (an option
// the program remembers; on unless turned off), and it feeds the record with
// every text the link writes and every verified reply. A record lasts until
// the user starts a new one: when the port closes or is lost and opens again,
// the record goes on and marks the break. When the device on the reopened
// port answers with another version or other telephone numbers, the user is
// asked whether to start a new record (from the reopening on) or go on with
// the one kept. No widgets: the report window and the tests use it alike.
#include <QObject>
#include <QString>

#include <memory>

#include "link/record_text.h"
#include "link/rzk_link.h"
#include "link/session_record.h"

namespace rzk {

class TBackupSession;

class TRecordKeeper : public QObject {
    Q_OBJECT
public:
    explicit TRecordKeeper(RzkLink& link, QObject* parent = nullptr);

    // Whether "Пуск" starts a record: remembered between runs, on by default
    // (a session that was not recorded cannot be recorded afterwards).
    bool RecordOnStart() const { return recordOnStart_; }
    void SetRecordOnStart(bool on);

    SessionRecorder& Recorder() { return recorder_; }
    const SessionRecord& Record() const { return recorder_.Record(); }

    // Starts a new record in place of the one kept (the user asked for it):
    // at once with the port open, else at the next "Пуск".
    void StartNewRecord();

    // The page of the record as it stands, made now.
    QString Html(RecordCopy copy = RecordCopy::File) const;

    // Reads every settings group of the device as the settings at the end of
    // the session (FinalReadFinished when done). False when the port is
    // closed, no record is kept or a read is running.
    bool ReadFinalSettings();
    bool CanReadFinalSettings() const;
    bool ReadingFinalSettings() const;
    // The settings at the end were read and nothing was written since.
    bool FinalSettingsCurrent() const;
    TBackupSession& FinalReader() { return *reader_; }

signals:
    // A new record began (or, with the port closed, the user dropped the
    // record kept and the next "Пуск" begins one). replaced: in place of a
    // record kept, at the user's word; otherwise nothing was kept before.
    void RecordStarted(bool replaced);
    // Something was added to the record (a write, a verdict, a check).
    void RecordChanged();
    void FinalReadFinished();

private:
    void OnStateChanged(LinkState state);
    void CheckDevice();
    void AskAboutOtherDevice();
    void Replace(SessionRecorder recorder);

    RzkLink& link_;
    TBackupSession* reader_ = nullptr;
    SessionRecorder recorder_;
    // From a reopening until the device on the port is known: the record as
    // it would begin at the reopening, should the user want a new one.
    std::unique_ptr<SessionRecorder> candidate_;
    bool asking_ = false;
    std::size_t writesAtFinalRead_ = 0;
    bool recordOnStart_ = true;
    LinkState lastState_ = LinkState::Closed;
};

}  // namespace rzk
