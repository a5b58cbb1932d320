#include "ui/record/record_keeper.h"

#include <QTimer>

#include "serial/bcport.h"
#include "link/backup_session.h"
#include "ui/controls/alerts.h"
#include "ui/controls/program_settings.h"
#include "ui/record/record_html.h"

namespace rzk {

namespace {

const char* const kRecordOnStartKey = "record/startOnOpen";

bool IsOpen(LinkState state)
{
    return state != LinkState::Closed && state != LinkState::Lost;
}

}  // namespace

TRecordKeeper::TRecordKeeper(RzkLink& link, QObject* parent) : QObject(parent), link_(link)
{
    setObjectName(QStringLiteral("RecordKeeper"));
    reader_ = new TBackupSession(link, this);
    connect(reader_, &TBackupSession::Finished, this, [this] {
        if (!recorder_.Started())
            return;
        recorder_.SetFinalSettings(reader_->Snapshot());
        emit FinalReadFinished();
    });
    recordOnStart_ = OpenProgramSettings()->value(QLatin1String(kRecordOnStartKey), true).toBool();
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

void TRecordKeeper::SetRecordOnStart(bool on)
{
    recordOnStart_ = on;
    OpenProgramSettings()->setValue(QLatin1String(kRecordOnStartKey), on);
}

void TRecordKeeper::OnStateChanged(LinkState state)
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
    const std::string port = link_.BComPort1->Port();
    if (recorder_.Started()) {
        recorder_.OnLinkUp(port);
        candidate_ = std::make_unique<SessionRecorder>();
        candidate_->Start(port);
    } else if (recordOnStart_) {
        recorder_.Start(port);
        emit RecordStarted(false);
    }
}

void TRecordKeeper::CheckDevice()
{
    if (asking_)
        return;
    if (recorder_.OtherDevice() != OtherDeviceReason::None) {
        // Asked once the reply's handling is over: no box is opened from
        // inside it.
        asking_ = true;
        QTimer::singleShot(0, this, [this] { AskAboutOtherDevice(); });
    } else if (candidate_ && !recorder_.CheckingDevice()) {
        candidate_.reset();  // the same device: the record goes on
    }
}

void TRecordKeeper::AskAboutOtherDevice()
{
    const QString why = recorder_.OtherDevice() == OtherDeviceReason::Version
                            ? QStringLiteral("другая версия")
                            : QStringLiteral("другие номера телефонов");
    const bool fresh = Alerts::Question(
        QStringLiteral("РЗК на порту отличается от устройства протокола пусконаладки: %1.\n\n"
                       "Начать новый протокол? Текущий протокол, если его не сохранили, будет потерян. "
                       "«Нет» — продолжить текущий протокол.")
            .arg(why));
    asking_ = false;
    if (!recorder_.Started())
        return;
    if (fresh) {
        SessionRecorder next;
        if (candidate_)
            next = std::move(*candidate_);
        else
            next.Start(link_.BComPort1->Port());
        Replace(std::move(next));
    } else {
        recorder_.AcceptDevice();
        candidate_.reset();
        emit RecordChanged();
    }
}

void TRecordKeeper::Replace(SessionRecorder recorder)
{
    recorder_ = std::move(recorder);
    candidate_.reset();
    writesAtFinalRead_ = 0;
    emit RecordStarted(true);
    emit RecordChanged();
}

void TRecordKeeper::StartNewRecord()
{
    SessionRecorder next;
    // With the port closed the next "Пуск" begins it (if the option wants).
    if (link_.BComPort1->IsOpen())
        next.Start(link_.BComPort1->Port());
    Replace(std::move(next));
}

bool TRecordKeeper::CanReadFinalSettings() const
{
    return recorder_.Started() && link_.BComPort1->IsOpen() && !reader_->Running();
}

bool TRecordKeeper::ReadFinalSettings()
{
    if (!CanReadFinalSettings())
        return false;
    writesAtFinalRead_ = recorder_.Record().writes.size();
    return reader_->StartRead();
}

bool TRecordKeeper::ReadingFinalSettings() const
{
    return reader_->Running();
}

bool TRecordKeeper::FinalSettingsCurrent() const
{
    return recorder_.Record().final && recorder_.Record().writes.size() == writesAtFinalRead_;
}

QString TRecordKeeper::Html(RecordCopy copy) const
{
    return RecordHtml(recorder_.Record(), Clock::Now(), copy);
}

}  // namespace rzk
