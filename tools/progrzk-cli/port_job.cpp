/*
 * Drives one port through one job: open the port, wait for the device's connection message within
 * the connect timeout, let the link's initial reads end, then run the backup session to read every
 * group or write the chosen ones. The link's signals feed the byte counters and the optional
 * session recorder; the session's progress becomes Progress text. Failures, interrupts and the
 * session's end all lead to End, which runs once because of done_: it closes the port, fills the
 * record and emits Finished.
 */
#include "port_job.h"

#include <QFile>

#include "protocol/settings_backup.h"
#include "serial/port_doctor.h"

namespace rzk::cli {

namespace {

// OnLogLine matches the link's log lines against this exact text to know the device has connected.
const QString kConnected = QStringLiteral("Установлено соединение с РЗК");

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TPortJob::TPortJob(const QString& port, const JobPlan& plan, QObject* parent)
    : QObject(parent), plan_(plan), router_(link_), session_(link_)
{
    result_.port = port;
    connectTimer_.setSingleShot(true);
    // The timer fires once; the seconds shown are whole, so 5500 ms reads as 5.
    connect(&connectTimer_, &QTimer::timeout, this, [this] {
        Fail(QStringLiteral("РЗК не вышел на связь за %1 с: проверьте кабель, питание и порт.")
                 .arg(plan_.connectTimeoutMs / 1000));
    });
    link_.SetReplyContext(&router_);
    connect(&link_, &RzkLink::LogLine, this, [this](const QString& text, LogKind) { OnLogLine(text); });
    connect(&link_, &RzkLink::StateChanged, this, [this](LinkState state) {
        // The initial reads have ended: the settings session begins.
        if (state == LinkState::Idle && result_.connected && !sessionStarted_ && !done_)
            BeginSession();
    });
    connect(&link_, &RzkLink::PortLost, this, [this] {
        if (recorder_)
            recorder_->OnLinkDown(true);
        // During the session a lost port is left to the session's own end, where OnSessionFinished
        // names it.
        if (!sessionStarted_)
            Fail(QStringLiteral("Связь с портом потеряна: порт закрыт."));
    });
    connect(&link_, &RzkLink::StepFailed, this,
            [this](const QString& message) { emit Progress(QStringLiteral("Ошибка: ") + message); });
    connect(&link_, &RzkLink::Sent, this, [this](const std::string& wire) {
        result_.sentBytes += wire.size();
        if (recorder_)
            recorder_->OnSent(wire);
    });
    connect(&link_, &RzkLink::ReplyReceived, this, [this](const std::string& frame) {
        // The frame comes without its line feed, so one byte is added for it.
        result_.receivedBytes += frame.size() + 1;  // its LF
        ++result_.replies;
        if (recorder_)
            recorder_->OnReply(frame);
    });
    connect(&session_, &TBackupSession::Progress, this, [this](int index, int count, SettingsGroupId group) {
        const QString verb = plan_.kind == JobKind::Apply ? QStringLiteral("Запись") : QStringLiteral("Чтение");
        emit Progress(QStringLiteral("%1: группа %2 из %3 — %4")
                          .arg(verb)
                          .arg(index)
                          .arg(count)
                          .arg(Utf8(SettingsGroupTitle(group))));
    });
    connect(&session_, &TBackupSession::Finished, this, [this] { OnSessionFinished(); });
}

TPortJob::~TPortJob() = default;

void TPortJob::Start()
{
    // The clock first measures the time until the session, then is restarted for the session
    // itself.
    clock_.start();
    emit Progress(QStringLiteral("Открытие порта"));
    // The port path in the local file name encoding, as the system call takes it.
    const std::string port = QFile::encodeName(result_.port).toStdString();
    try {
        link_.OpenPort(port);
    } catch (const std::exception& e) {
        // The port's own message, with what the port doctor finds.
        result_.doctor = QString::fromStdString(
            DoctorText(DescribeFindings(ExaminePort(port, TSystemRoots{}, TProcessIds::Current()))));
        // A port that does not open gives status 2, with what the port doctor found kept apart in
        // doctor.
        Fail(QStringLiteral("Порт не открыт: ") + QString::fromUtf8(e.what()), 2);
        return;
    }
    // OpenPort can return without throwing and still leave the link closed.
    if (link_.State() == LinkState::Closed) {
        Fail(QStringLiteral("Порт не открыт."), 2);
        return;
    }
    // The recorder starts only once the port is open, so a port that never opened has no record.
    if (plan_.record) {
        recorder_ = std::make_unique<SessionRecorder>();
        recorder_->Start(result_.port.toStdString());
    }
    emit Progress(QStringLiteral("Порт открыт, ожидание связи с РЗК"));
    connectTimer_.start(plan_.connectTimeoutMs);
}

void TPortJob::OnLogLine(const QString& text)
{
    // All other log lines are ignored, and so is everything after End.
    if (text != kConnected || done_)
        return;
    // A device that connects anew during the session: the session's
    // exchange in flight gets no answer and is asked again.
    if (result_.connected)
        return;
    result_.connected = true;
    connectTimer_.stop();
    emit Progress(kConnected + QStringLiteral(", начальное чтение"));
}

void TPortJob::BeginSession()
{
    sessionStarted_ = true;
    result_.connectMs = clock_.elapsed();
    // The figures count the session's own exchanges.
    result_.sentBytes = 0;
    result_.receivedBytes = 0;
    result_.replies = 0;
    clock_.restart();
    // Apply writes the chosen groups of the file; read and compare both read the whole device, and
    // compare is judged against the file later.
    const bool started =
        plan_.kind == JobKind::Apply ? session_.StartWrite(plan_.file, plan_.groups) : session_.StartRead();
    if (!started)
        Fail(QStringLiteral("Сеанс не начат."));
}

void TPortJob::OnSessionFinished()
{
    result_.jobMs = clock_.elapsed();
    result_.stopReason = session_.StopReason();
    if (plan_.kind == JobKind::Apply) {
        result_.writes = session_.WriteResults();
    } else {
        result_.device = session_.Snapshot();
    }
    // A session stopped early on a lost port gets a plain reason instead of the session's own.
    if (!result_.stopReason.isEmpty() && link_.State() == LinkState::Lost)
        result_.stopReason = QStringLiteral("связь с портом потеряна");
    End();
}

// A soft interrupt lets the exchange in flight end; a hard one closes the port as well. Before the
// session runs there is nothing to wait for, so the job fails at once.
void TPortJob::Interrupt(bool hard)
{
    if (done_)
        return;
    result_.interrupted = true;
    if (sessionStarted_ && session_.Running()) {
        emit Progress(QStringLiteral("Остановка после текущего обмена"));
        session_.Cancel();
        if (hard)
            link_.ClosePort();  // the session stops with the port: the group in flight is not confirmed
        return;
    }
    Fail(QStringLiteral("Прервано до начала обмена."));
}

void TPortJob::Fail(const QString& error, int exitCode)
{
    if (done_)
        return;
    result_.error = error;
    result_.exitCode = exitCode;
    // While the session runs, End waits for the session's Finished, so the snapshot or write
    // results gathered so far are still kept.
    if (session_.Running()) {
        session_.Cancel();
        link_.ClosePort();  // Finished comes from the session
        return;
    }
    End();
}

void TPortJob::End()
{
    if (done_)
        return;
    done_ = true;
    // Stopped here so that no timeout can arrive after the job has ended.
    connectTimer_.stop();
    link_.ClosePort();
    if (recorder_) {
        // The record's final settings are the read snapshot when there is one, otherwise the
        // groups as read back after writing; cancelled and unwritable groups stay out.
        if (result_.device) {
            recorder_->SetFinalSettings(*result_.device);
        } else if (!result_.writes.empty()) {
            // The settings at the end: the groups as read back after their write.
            SettingsSnapshot final;
            final.device = recorder_->Record().version;
            for (const GroupWriteResult& w : result_.writes)
                if (w.outcome != GroupWriteResult::Outcome::Cancelled &&
                    w.outcome != GroupWriteResult::Outcome::NotWritable)
                    final.Group(w.id) = w.readBack;
            recorder_->SetFinalSettings(final);
        }
        result_.record = recorder_->Record();
    }
    emit Finished();
}

}  // namespace rzk::cli
