#include "link/record_collector.h"

#include <QMetaMethod>
#include <QTimer>

#include "link/backup_session.h"

namespace rzk {

namespace {

bool IsOpen(LinkState state)
{
    return state != LinkState::Closed && state != LinkState::Lost;
}

}  // namespace

TRecordCollector::TRecordCollector(RzkLink& link, QObject* parent) : QObject(parent), link_(link)
{
    setObjectName(QStringLiteral("RecordCollector"));
    reader_ = new TBackupSession(link, this);
    connect(reader_, &TBackupSession::Finished, this, [this] {
        if (!recorder_.Started())
            return;
        recorder_.SetFinalSettings(reader_->Snapshot());
        emit FinalReadFinished();
    });
    lastState_ = link.State();
    connect(&link, &RzkLink::StateChanged, this, [this](LinkState state) {
        OnStateChanged(state);
        emit RecordChanged();
    });
    connect(&link, &RzkLink::Sent, this, [this](const std::string& wire) {
        if (!recorder_.Started())
            return;
        recorder_.OnSent(wire);
        if (candidate_)
            candidate_->OnSent(wire);
        emit RecordChanged();
    });
    connect(&link, &RzkLink::ReplyReceived, this, [this](const std::string& frame) {
        if (!recorder_.Started())
            return;
        recorder_.OnReply(frame);
        if (candidate_)
            candidate_->OnReply(frame);
        CheckDevice();
        emit RecordChanged();
    });
}

void TRecordCollector::OnStateChanged(LinkState state)
{
    const bool wasOpen = IsOpen(lastState_);
    const bool isOpen = IsOpen(state);
    lastState_ = state;
    if (wasOpen && !isOpen) {
        // A record of the session stays after "Стоп", so the report can be
        // made; the break is marked.
        recorder_.OnLinkDown(state == LinkState::Lost);
        candidate_.reset();
        return;
    }
    if (wasOpen || !isOpen)
        return;
    // The port has just opened: "Пуск", the reconnect button or the program
    // itself after the adapter came back.
    const std::string port = link_.PortName();
    if (recorder_.Started()) {
        recorder_.OnLinkUp(port);
        candidate_ = std::make_unique<SessionRecorder>();
        candidate_->Start(port);
    } else if (recordOnStart_) {
        recorder_.Start(port);
        emit RecordStarted(false);
    }
}

void TRecordCollector::CheckDevice()
{
    if (asking_)
        return;
    if (recorder_.OtherDevice() != OtherDeviceReason::None) {
        // Said once the reply's handling is over: the question is no box
        // opened from inside it.
        asking_ = true;
        QTimer::singleShot(0, this, [this] {
            const OtherDeviceReason reason = recorder_.OtherDevice();
            // A record replaced meanwhile has nothing to ask; with nobody to
            // ask, the record goes on.
            if (reason == OtherDeviceReason::None ||
                !isSignalConnected(QMetaMethod::fromSignal(&TRecordCollector::OtherDeviceFound))) {
                AnswerOtherDevice(false);
                return;
            }
            emit OtherDeviceFound(reason);
        });
    } else if (candidate_ && !recorder_.CheckingDevice()) {
        candidate_.reset();  // the same device: the record goes on
    }
}

void TRecordCollector::AnswerOtherDevice(bool startNew)
{
    if (!asking_)
        return;
    asking_ = false;
    if (!recorder_.Started())
        return;
    if (startNew) {
        SessionRecorder next;
        if (candidate_)
            next = std::move(*candidate_);
        else
            next.Start(link_.PortName());
        Replace(std::move(next));
    } else {
        recorder_.AcceptDevice();
        candidate_.reset();
        emit RecordChanged();
    }
}

void TRecordCollector::Replace(SessionRecorder recorder)
{
    if (recorder_.Started())
        emit RecordEnding();
    recorder_ = std::move(recorder);
    candidate_.reset();
    writesAtFinalRead_ = 0;
    emit RecordStarted(true);
    emit RecordChanged();
}

void TRecordCollector::StartNewRecord()
{
    SessionRecorder next;
    // With the port closed the next "Пуск" begins it (if the option wants).
    if (link_.IsOpen())
        next.Start(link_.PortName());
    Replace(std::move(next));
}

bool TRecordCollector::CanReadFinalSettings() const
{
    return recorder_.Started() && link_.IsOpen() && !reader_->Running();
}

bool TRecordCollector::ReadFinalSettings()
{
    if (!CanReadFinalSettings())
        return false;
    writesAtFinalRead_ = recorder_.Record().writes.size();
    return reader_->StartRead();
}

bool TRecordCollector::ReadingFinalSettings() const
{
    return reader_->Running();
}

bool TRecordCollector::FinalSettingsCurrent() const
{
    return recorder_.Record().final && recorder_.Record().writes.size() == writesAtFinalRead_;
}

}  // namespace rzk
