#pragma once
// Collects the commissioning record of the session from the link: on "Пуск"
// (the port opening) it starts a record when none is kept and the engineer
// wants one (RecordOnStart), and it feeds the record with every text the link
// writes and every verified reply. A record lasts until a new one is started:
// when the port closes or is lost and opens again, the record goes on and
// marks the break. When the device on the reopened port answers with another
// version or other telephone numbers, the collector says so (OtherDeviceFound)
// once the reply's handling is over, and waits for the answer
// (AnswerOtherDevice): a new record from the reopening on, or the one kept.
// It reads the settings at the end through a backup session of its own.
// No widgets: whoever shows the record asks the questions and keeps the
// engineer's choices.
#include <QObject>

#include <memory>

#include "link/rzk_link.h"
#include "link/session_record.h"

namespace rzk {

class TBackupSession;

class TRecordCollector : public QObject {
    Q_OBJECT
public:
    explicit TRecordCollector(RzkLink& link, QObject* parent = nullptr);

    // Whether the port opening starts a record when none is kept (on unless
    // set otherwise).
    bool RecordOnStart() const { return recordOnStart_; }
    void SetRecordOnStart(bool on) { recordOnStart_ = on; }

    SessionRecorder& Recorder() { return recorder_; }
    const SessionRecord& Record() const { return recorder_.Record(); }

    // Starts a new record in place of the one kept (the user asked for it):
    // at once with the port open, else at the next "Пуск".
    void StartNewRecord();

    // The answer to OtherDeviceFound: true starts a new record from the
    // reopening on, false keeps the record and takes the device on the port
    // as its device.
    void AnswerOtherDevice(bool startNew);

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
    // The record kept is about to be replaced by a new one: the last moment
    // to take it as it ended.
    void RecordEnding();
    // Something was added to the record (a write, a verdict, a check).
    void RecordChanged();
    void FinalReadFinished();
    // The device on the reopened port is not the record's device; emitted
    // from the event loop, never inside the reply's handling. No other is
    // emitted until AnswerOtherDevice.
    void OtherDeviceFound(rzk::OtherDeviceReason reason);

private:
    void OnStateChanged(LinkState state);
    void CheckDevice();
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
