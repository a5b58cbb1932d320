#include "run_register.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#include "link/session_entry.h"
#include "link/session_record.h"
#include "register/register_commands.h"
#include "register/register_queue.h"
#include "register/register_settings.h"
#include "register/register_writer.h"

namespace rzk::cli {

namespace {

void PrintError(const QString& text)
{
    const QByteArray bytes = QStringLiteral("progrzk-cli: %1\n").arg(text).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// The memory keys of the record's device: by its numbers at the end of the
// session (the ones just written), then by the ones read first.
QStringList MemoryKeys(const SessionRecord& record)
{
    QStringList keys;
    const auto add = [&keys](const SettingsSnapshot& snapshot) {
        if (snapshot.Group(SettingsGroupId::Phones).state != GroupState::Read)
            return;
        const QStringList phones = SnapshotPhones(snapshot);
        const QString key = phones.isEmpty() ? QString() : SiteMemoryKey(phones, {});
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    };
    if (record.final)
        add(*record.final);
    add(record.initial);
    return keys;
}

// "ждёт отправки 1 запись", "ждут отправки 3 записи", "ждут отправки 5 записей".
QString WaitingText(int count)
{
    const int tens = count % 100;
    const int ones = count % 10;
    if (ones == 1 && tens != 11)
        return QStringLiteral("ждёт отправки %1 запись").arg(count);
    if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14))
        return QStringLiteral("ждут отправки %1 записи").arg(count);
    return QStringLiteral("ждут отправки %1 записей").arg(count);
}

}  // namespace

TRunRegister::TRunRegister(const CliArgs& args) : site_(args.site)
{
    if (args.noRegister)
        return;
    const QString settingsPath = ProgramSettingsPath();
    if (const QString problem = ProgramSettingsProblem(settingsPath); !problem.isEmpty())
        problems_ << problem;
    const RegisterSettings settings = LoadRegisterSettings(settingsPath);
    engineer_ = EngineerName(settings);
    if (site_)
        site_ = CleanSiteName(*site_);
    RegisterUriResult config;
    if (args.registerPlace) {
        config = RegisterConfigFromArgument(*args.registerPlace);
        if (!config.ok) {
            error_ = config.error;
            return;
        }
    } else {
        // The engineer turned the register off in the window's settings.
        if (!settings.record)
            return;
        config = RegisterConfigOf(settings);
        if (!config.ok) {
            problems_ << QStringLiteral("Журнал устройств из настроек программы не открыт: %1").arg(config.error);
            return;
        }
    }
    on_ = true;
    config_ = config.config;
    queuePath_ = DefaultRegisterQueuePath(config_);
}

TRunRegister::~TRunRegister() = default;

void TRunRegister::Note(const QString& problem, QStringList& into)
{
    std::lock_guard lock(mutex_);
    if (!into.contains(problem))
        into << problem;
}

void TRunRegister::Start()
{
    if (!on_ || writer_)
        return;
    RegisterWriter::Options options;
    options.config = config_;
    options.queuePath = queuePath_;
    writer_ = std::make_unique<RegisterWriter>(options);
    // Said from the writer's thread; kept until the run ends, so that the
    // ports' progress lines stay as they are.
    QObject::connect(
        writer_.get(), &RegisterWriter::Problem, writer_.get(),
        [this](const QString& text) { Note(text, writerProblems_); }, Qt::DirectConnection);
    QObject::connect(
        writer_.get(), &RegisterWriter::Stored, writer_.get(),
        [this](const QString& uuid) {
            std::lock_guard lock(mutex_);
            if (handed_.contains(uuid))
                ++stored_;
        },
        Qt::DirectConnection);
    writer_->Start();
}

std::optional<TRunRegister::Handed> TRunRegister::Submit(const SessionRecord& record)
{
    if (!writer_ || !SessionWorthKeeping(record))
        return std::nullopt;
    const QStringList keys = MemoryKeys(record);
    QString site;
    if (site_) {
        site = *site_;
        for (const QString& key : keys)
            if (!RememberSite(key, site))
                Note(QStringLiteral("Объект «%1» не запомнен для номеров РЗК: файл настроек программы «%2» не "
                                    "записывается.")
                         .arg(site, ProgramSettingsPath()),
                     problems_);
    } else {
        for (const QString& key : keys)
            if (const auto remembered = RememberedSite(key)) {
                site = *remembered;
                break;
            }
    }
    SessionEntryContext context;
    context.engineer = engineer_;
    context.site = site;
    context.adapter = PortAdapter(record.port);
    const RegisterEntry entry = SessionEntry(record, context);
    {
        std::lock_guard lock(mutex_);
        handed_ << entry.uuid;
    }
    if (!writer_->Submit(entry))
        return std::nullopt;
    return Handed{entry.uuid, site};
}

void TRunRegister::Finish(int waitMs)
{
    if (writer_) {
        // Stored, or in the queue file: the writer leaves an entry there only
        // when the register did not take it.
        const auto settled = [this] { return hurry_ || writer_->InMemory() == 0; };
        if (!settled()) {
            QEventLoop loop;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, &loop, [&] {
                if (settled())
                    loop.quit();
            });
            look.start(20);
            QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // What is still in memory goes to the queue file as the writer stops.
        writer_.reset();
    }
    QStringList problems;
    {
        // The writer's trouble that cost this run nothing (another copy of
        // the program holding the queue file while the register took every
        // entry) is not worth a word.
        std::lock_guard lock(mutex_);
        problems = problems_;
        if (stored_ < handed_.size())
            problems += writerProblems_;
    }
    for (const QString& problem : problems)
        PrintError(problem);
    if (!on_)
        return;
    RegisterQueueFile queue(queuePath_);
    if (!queue.Lock() || queue.Count() == 0)
        return;
    const int count = queue.Count();
    PrintError(
        QStringLiteral("журнал устройств %1: %2 в очереди «%3» — %4 в журнал при следующем запуске, когда он "
                       "будет доступен.")
            .arg(RegisterPlace(config_), WaitingText(count), queuePath_,
                 count % 10 == 1 && count % 100 != 11 ? QStringLiteral("она уйдёт") : QStringLiteral("они уйдут")));
}

}  // namespace rzk::cli
