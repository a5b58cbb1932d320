#pragma once
// The commissioning record as the windows see it: the link's collector
// (TRecordCollector) gathers the record; the keeper remembers between runs
// whether "Пуск" starts a record (on unless turned off), asks the user, when
// another device answers on the reopened port, whether to start a new record
// (from the reopening on) or go on with the one kept, and makes the record's
// page. No widgets: the report window and the tests use it alike.
#include <QObject>
#include <QString>

#include <memory>

#include "link/record_collector.h"
#include "link/record_text.h"
#include "link/rzk_link.h"
#include "link/session_record.h"

namespace rzk {

class TBackupSession;

class TRecordKeeper : public QObject {
    Q_OBJECT
public:
    explicit TRecordKeeper(RzkLink& link, QObject* parent = nullptr);

    TRecordCollector& Collector() { return *collector_; }

    // Whether "Пуск" starts a record: remembered between runs, on by default
    // (a session that was not recorded cannot be recorded afterwards).
    bool RecordOnStart() const { return collector_->RecordOnStart(); }
    void SetRecordOnStart(bool on);

    SessionRecorder& Recorder() { return collector_->Recorder(); }
    const SessionRecord& Record() const { return collector_->Record(); }

    // Starts a new record in place of the one kept (the user asked for it):
    // at once with the port open, else at the next "Пуск".
    void StartNewRecord() { collector_->StartNewRecord(); }

    // The page of the record as it stands, made now.
    QString Html(RecordCopy copy = RecordCopy::File) const;

    // The settings at the end of the session (see TRecordCollector).
    bool ReadFinalSettings() { return collector_->ReadFinalSettings(); }
    bool CanReadFinalSettings() const { return collector_->CanReadFinalSettings(); }
    bool ReadingFinalSettings() const { return collector_->ReadingFinalSettings(); }
    bool FinalSettingsCurrent() const { return collector_->FinalSettingsCurrent(); }
    TBackupSession& FinalReader() { return collector_->FinalReader(); }

signals:
    // The collector's: a new record began (replaced: in place of a record
    // kept, at the user's word), something was added, the final read is done.
    void RecordStarted(bool replaced);
    void RecordChanged();
    void FinalReadFinished();

private:
    void AskAboutOtherDevice(OtherDeviceReason reason);

    TRecordCollector* collector_ = nullptr;
};

}  // namespace rzk
