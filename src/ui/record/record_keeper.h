#pragma once
// Keeps the commissioning record of the session: on "Пуск" (the port opening)
// it starts a new record when the engineer wants one (an option the program
// remembers; on unless turned off), and it feeds the record with every text
// the link writes and every verified reply. No widgets: the report window and
// the tests use it alike.
#include <QObject>
#include <QString>

#include "ui/main/rzk_link.h"
#include "ui/record/session_record.h"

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

    // The page of the record as it stands, made now.
    QString Html() const;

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
    void RecordStarted();
    // Something was added to the record (a write, a verdict, a check).
    void RecordChanged();
    void FinalReadFinished();

private:
    void OnStateChanged(LinkState state);

    RzkLink& link_;
    TBackupSession* reader_ = nullptr;
    SessionRecorder recorder_;
    std::size_t writesAtFinalRead_ = 0;
    bool recordOnStart_ = true;
    LinkState lastState_ = LinkState::Closed;
};

}  // namespace rzk
