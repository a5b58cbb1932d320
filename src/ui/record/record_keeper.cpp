#include "ui/record/record_keeper.h"

#include "serial/bcport.h"
#include "ui/backup/backup_session.h"
#include "ui/controls/program_settings.h"
#include "ui/record/record_html.h"

namespace rzk {

namespace {

const char* const kRecordOnStartKey = "record/startOnOpen";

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
        emit RecordChanged();
    });
    connect(&link, &RzkLink::ReplyReceived, this, [this](const std::string& frame) {
        if (!recorder_.Started())
            return;
        recorder_.OnReply(frame);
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
    const bool wasClosed = lastState_ == LinkState::Closed || lastState_ == LinkState::Lost;
    const bool isOpen = state != LinkState::Closed && state != LinkState::Lost;
    lastState_ = state;
    // "Пуск": the port has just opened. A record of an earlier session stays
    // until then, so the report can be made after "Стоп".
    if (wasClosed && isOpen && recordOnStart_) {
        recorder_.Start(link_.BComPort1->Port());
        emit RecordStarted();
    }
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

QString TRecordKeeper::Html() const
{
    return RecordHtml(recorder_.Record(), Clock::Now());
}

}  // namespace rzk
