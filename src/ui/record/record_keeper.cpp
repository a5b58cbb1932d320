/*
 * Ties the windows to the link's collector. The constructor makes the collector as a child, gives
 * it the remembered record-on-start setting (true when none is stored) and passes its signals on.
 * Only the other-device question is answered here, with a yes/no dialog. SetRecordOnStart hands
 * the choice to the collector and stores it for the next run.
 */
#include "ui/record/record_keeper.h"

#include "ui/controls/alerts.h"
#include "ui/controls/program_settings.h"
#include "ui/record/record_html.h"

namespace rzk {

namespace {
const char* const kRecordOnStartKey = "record/startOnOpen";
}  // namespace

TRecordKeeper::TRecordKeeper(RzkLink& link, QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RecordKeeper"));
    collector_ = new TRecordCollector(link, this);
    collector_->SetRecordOnStart(OpenProgramSettings()->value(QLatin1String(kRecordOnStartKey), true).toBool());
    connect(collector_, &TRecordCollector::RecordStarted, this, &TRecordKeeper::RecordStarted);
    connect(collector_, &TRecordCollector::RecordChanged, this, &TRecordKeeper::RecordChanged);
    connect(collector_, &TRecordCollector::FinalReadFinished, this, &TRecordKeeper::FinalReadFinished);
    connect(collector_, &TRecordCollector::OtherDeviceFound, this, &TRecordKeeper::AskAboutOtherDevice);
}

void TRecordKeeper::SetRecordOnStart(bool on)
{
    collector_->SetRecordOnStart(on);
    OpenProgramSettings()->setValue(QLatin1String(kRecordOnStartKey), on);
}

void TRecordKeeper::AskAboutOtherDevice(OtherDeviceReason reason)
{
    const QString why = reason == OtherDeviceReason::Version ? QStringLiteral("другая версия")
                                                             : QStringLiteral("другие номера телефонов");
    // The reason named in the question is the version for OtherDeviceReason::Version and the phone
    // numbers for any other reason.
    const bool fresh = Alerts::Question(
        QStringLiteral("РЗК на порту отличается от устройства протокола пусконаладки: %1.\n\n"
                       "Начать новый протокол? Текущий протокол, если его не сохранили, будет потерян. "
                       "«Нет» — продолжить текущий протокол.")
            .arg(why));
    // The answer goes straight back to the collector: true starts a new record, false goes on with
    // the one kept.
    collector_->AnswerOtherDevice(fresh);
}

QString TRecordKeeper::Html(RecordCopy copy) const
{
    // Made anew on each call, from the record as it stands and the current time.
    return RecordHtml(collector_->Record(), Clock::Now(), copy);
}

}  // namespace rzk
