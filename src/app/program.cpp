#include "app/program.h"

#include <QAction>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <deque>
#include <optional>
#include <string>

#include "link/reply_router.h"
#include "link/rzk_link.h"
#include "link/session_registrar.h"
#include "protocol/convert.h"
#include "protocol/program_title.h"
#include "protocol/sensor_unit.h"
#include "register/register_commands.h"
#include "register/register_writer.h"
#include "serial/com_messages.h"
#include "ui/backup/backup_window.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/main/about_window.h"
#include "ui/main/device_table_panel.h"
#include "ui/main/main_window.h"
#include "ui/main/mode_panel.h"
#include "ui/main/phone_panel.h"
#include "ui/main/port_panel.h"
#include "ui/monitor/traffic_monitor.h"
#include "ui/record/record_keeper.h"
#include "ui/record/record_window.h"
#include "ui/register/journal_window.h"
#include "ui/register/register_settings_window.h"
#include "ui/register/register_status.h"
#include "ui/register/site_prompt.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/ftp/ftp_window.h"
#include "ui/settings/rzk65/test_window.h"
#include "ui/settings/six_wells/six_well_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk {

// The test window's replies until it is first opened. Only the sensor unit's
// channel answers arrive then (channel 1 is read at every connection): they
// are kept, the latest few, and handed to the window when it is made, so that
// its pages show what was read. A field that is not a number is reported as
// it arrives, as the window itself would.
class TEarlySensorReplies : public TestWindowReplies {
public:
    void ParseStatusReply(const std::string&) override {}
    void ParseKeyReply(const std::string&) override {}
    void ParseCalibrationReply(const std::string&) override {}
    void ParseSensorChannelReply(const std::string& text) override
    {
        if (kept_.size() == kKept)
            kept_.pop_front();
        kept_.push_back(text);
        if (const auto bad = rzk::ParseSensorChannelReply(text).badText)
            throw EConvertError(*bad);
    }

    // Hands what was kept to the window, in the order it arrived.
    void HandTo(TestWindowReplies& window)
    {
        for (const std::string& text : kept_) {
            try {
                window.ParseSensorChannelReply(text);
            } catch (const EConvertError&) {
                // Reported when it arrived.
            }
        }
        kept_.clear();
    }

private:
    static constexpr std::size_t kKept = 4;
    std::deque<std::string> kept_;
};

TProgram::TProgram()
    : link_(std::make_unique<RzkLink>()), router_(std::make_unique<TReplyRouter>(*link_)),
      earlySensor_(std::make_unique<TEarlySensorReplies>())
{
    GuardLinkSteps(*link_);
    link_->SetReplyContext(router_.get());
    form1_ = std::make_unique<TForm1>(*link_);

    auto& targets = router_->Attached();
    targets.log = form1_.get();
    targets.mode = &form1_->ModePanel();
    targets.phones = &form1_->PhonePanel();
    targets.deviceTable = &form1_->DeviceTablePanel();
    targets.testWindow = earlySensor_.get();

    JoinWindowButtons();
    JoinServiceMenu();
    JoinRegister();
    // Closing the main window ends the program: the windows that stay open by
    // themselves go with it.
    QObject::connect(form1_.get(), &TForm1::Closing, form1_.get(), [this] {
        if (ftp_)
            ftp_->hide();
        if (monitor_)
            monitor_->close();
    });
}

TProgram::~TProgram()
{
    // The windows (the traffic monitor, the link's tap, among them) go before
    // the link. The port closes before the windows its replies reach go away.
    link_->SetReplyContext(nullptr);
    link_->ClosePort();
    // The session's last revision; the writer keeps what the register did
    // not take yet in its local file when it goes.
    registrar_->Finish();
    registrar_->SetWriter(nullptr);
    form1_.reset();
    writer_.reset();
}

void TProgram::JoinWindowButtons()
{
    using Button = TForm1::WindowButton;
    TForm1& form = *form1_;
    form.SetOpener(Button::sSpeedButton1, [this] { About().exec(); });
    form.SetOpener(Button::sButton15, [this] { Wells().exec(); });
    form.SetOpener(Button::sButton3, [this] { SixWells().exec(); });
    form.SetOpener(Button::sButton17, [this] { Drainage().exec(); });
    form.SetOpener(Button::sButton14, [this] { TestWindow().exec(); });
    form.SetOpener(Button::sButton13, [this] {
        TNaFTP& ftp = Ftp();
        ftp.show();
        ftp.raise();
        ftp.activateWindow();
    });
    form.SetOpener(Button::sButton18, [this] { AllowedCommands().exec(); });
}

void TProgram::JoinServiceMenu()
{
    TForm1& form = *form1_;
    QMenu* menu = form.ServiceMenu();
    QObject::connect(AddTrafficMonitorAction(menu), &QAction::triggered, &form, [this] { ShowTrafficMonitor(); });
    // The commissioning record follows the link from the start; its window
    // adds "Отчёт…" and the option that starts a record on "Пуск".
    recordKeeper_ = new TRecordKeeper(*link_, &form);
    recordWindow_ = new TRecordWindow(*recordKeeper_, menu, &form);
    QObject::connect(AddBackupAction(menu), &QAction::triggered, &form, [this] { Backup().exec(); });
    QAction* journal = menu->addAction(QStringLiteral("Журнал устройств"));
    journal->setObjectName(QStringLiteral("journalAction"));
    journal->setToolTip(
        QStringLiteral("Все пусконаладки: поиск по объекту, номеру, версии и дате, история устройства"));
    QObject::connect(journal, &QAction::triggered, &form, [this] {
        TJournalWindow& window = Journal();
        window.show();
        window.raise();
        window.activateWindow();
    });
    QAction* journalSettings = menu->addAction(QStringLiteral("Настройки журнала…"));
    journalSettings->setObjectName(QStringLiteral("journalSettingsAction"));
    journalSettings->setToolTip(
        QStringLiteral("Записывать ли сеансы в журнал устройств, имя инженера, файл или общий сервер журнала"));
    QObject::connect(journalSettings, &QAction::triggered, &form, [this] { RegisterSettingsWindow().exec(); });
    // Reopening a lost adapter by itself.
    form.PortPanel().AddServiceActions(menu);
}

void TProgram::JoinRegister()
{
    // Every session the record follows goes to the register by itself; the
    // status bar says when sessions wait to reach it.
    registrar_ = new TSessionRegistrar(*link_, recordKeeper_->Collector(), form1_.get());
    registerStatus_ = new TRegisterStatus(form1_->PortPanel().sStatusBar1);
    form1_->PortPanel().sStatusBar1->addPermanentWidget(registerStatus_);
    QObject::connect(registrar_, &TSessionRegistrar::SiteWanted, form1_.get(), [this] { AskSite(); });
    // A question about the record's device is no question about the next.
    QObject::connect(&recordKeeper_->Collector(), &TRecordCollector::RecordStarted, form1_.get(), [this] {
        if (sitePrompt_ && sitePrompt_->isVisible())
            sitePrompt_->reject();
    });
    registerSettings_ = LoadRegisterSettings(settingsPath_);
    ApplyRegister();
}

void TProgram::ApplyRegister()
{
    RegisterConfig config = DefaultRegisterConfig();
    QString problem = ProgramSettingsProblem(settingsPath_);
    if (commandLineRegister_) {
        config = *commandLineRegister_;
    } else {
        const RegisterUriResult parsed = RegisterConfigOf(registerSettings_);
        if (parsed.ok)
            config = parsed.config;
        else
            problem = parsed.error;
    }
    const bool changed = !(config == register_);
    register_ = config;
    registrar_->SetEngineer(registerSettings_.engineer);
    registrar_->SetSettingsPath(settingsPath_);
    if (changed && journal_) {
        // The journal reads the register in force: made again when next opened.
        journal_->close();
        journal_->deleteLater();
        journal_ = nullptr;
    }
    if (writer_ && !changed && registerSettings_.record)
        return;
    registrar_->SetWriter(nullptr);
    writer_.reset();
    if (!registerSettings_.record) {
        registerStatus_->Follow(nullptr);
        return;
    }
    RegisterWriter::Options options;
    options.config = config;
    writer_ = std::make_unique<RegisterWriter>(options);
    registerStatus_->Follow(writer_.get());
    if (!problem.isEmpty())
        registerStatus_->ShowProblem(problem);
    registrar_->SetWriter(writer_.get());
    // Started from the event loop, so the local queue is counted once the
    // main window is up; sessions handed over before wait in memory.
    QTimer::singleShot(0, writer_.get(), [writer = writer_.get()] { writer->Start(); });
}

void TProgram::SetRegister(const RegisterConfig& config)
{
    commandLineRegister_ = config;
    ApplyRegister();
}

void TProgram::SetSettingsPath(const QString& path)
{
    settingsPath_ = path;
    registerSettings_ = LoadRegisterSettings(path);
    if (registerSettingsWindow_) {
        registerSettingsWindow_->deleteLater();
        registerSettingsWindow_ = nullptr;
    }
    ApplyRegister();
}

TRegisterSettingsWindow& TProgram::RegisterSettingsWindow()
{
    if (!registerSettingsWindow_) {
        registerSettingsWindow_ = new TRegisterSettingsWindow(
            settingsPath_, commandLineRegister_ ? RegisterPlace(*commandLineRegister_) : QString(), form1_.get());
        QObject::connect(registerSettingsWindow_, &TRegisterSettingsWindow::Changed, form1_.get(),
                         [this](const RegisterSettings& settings) {
                             registerSettings_ = settings;
                             ApplyRegister();
                         });
    }
    return *registerSettingsWindow_;
}

void TProgram::AskSite()
{
    if (!sitePrompt_) {
        sitePrompt_ = new TSitePrompt(form1_.get());
        QObject::connect(sitePrompt_, &TSitePrompt::Answered, registrar_, &TSessionRegistrar::GiveSite);
    }
    sitePrompt_->Ask(registrar_->ProposedSite());
}

TForm3& TProgram::About()
{
    if (!about_)
        about_ = new TForm3(form1_.get());
    return *about_;
}

TNaFTP& TProgram::Ftp()
{
    if (!ftp_) {
        ftp_ = new TNaFTP(*link_, form1_.get());
        router_->Attached().ftp = ftp_;
    }
    return *ftp_;
}

TForm2& TProgram::TestWindow()
{
    if (!test_) {
        test_ = new TForm2(*link_, form1_.get());
        earlySensor_->HandTo(*test_);
        router_->Attached().testWindow = test_;
    }
    return *test_;
}

TForm4& TProgram::Wells()
{
    if (!wells_) {
        wells_ = new TForm4(*link_, form1_.get());
        router_->Attached().water = wells_;
    }
    return *wells_;
}

TForm5& TProgram::Drainage()
{
    if (!drainage_) {
        drainage_ = new TForm5(*link_, form1_.get());
        router_->Attached().drainage = drainage_;
    }
    return *drainage_;
}

TForm6& TProgram::AllowedCommands()
{
    if (!allowed_) {
        allowed_ = new TForm6(*link_, form1_.get());
        router_->Attached().allowedCommands = allowed_;
    }
    return *allowed_;
}

TForm7& TProgram::SixWells()
{
    if (!sixWells_) {
        sixWells_ = new TForm7(*link_, form1_.get());
        router_->Attached().options = sixWells_;
    }
    return *sixWells_;
}

TJournalWindow& TProgram::Journal()
{
    if (!journal_) {
        journal_ = new TJournalWindow(register_, form1_.get());
        // A visit's settings open in the backup window, to compare with the
        // device or to write them to it.
        QObject::connect(journal_, &TJournalWindow::OpenSettings, form1_.get(),
                         [this](const QString& text, const QString& title) {
                             if (Backup().OpenText(text, title))
                                 Backup().exec();
                         });
    }
    return *journal_;
}

TBackupWindow& TProgram::Backup()
{
    if (!backup_)
        backup_ = new TBackupWindow(*link_, form1_.get());
    return *backup_;
}

TTrafficMonitor& TProgram::ShowTrafficMonitor()
{
    if (!monitor_)
        monitor_ = new TTrafficMonitor(*link_, form1_.get());
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
    return *monitor_;
}

TTrafficMonitor* TProgram::TrafficMonitor() const
{
    return monitor_;
}

bool InstallQtTranslation(const QString& extraFolder)
{
    auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // An installed program (bin/ beside share/) also looks in its own prefix.
    const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qt6/translations");
    for (const QString& folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath), besideProgram, extraFolder}) {
        if (!folder.isEmpty() && translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator.release());  // the application's child
            return true;
        }
    }
    return false;
}

int RunProgram(int argc, char** argv)
{
    TApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kProgramName));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kProgramTitle));
    // Every text the user sees is Russian, the toolkit's own included.
    if (!InstallQtTranslation(QStringLiteral("/usr/share/qt6/translations")))
        std::fprintf(stderr, "progrzk: не найден русский перевод Qt (qtbase_ru.qm); "
                             "установите пакет qt6-translations-l10n\n");
    // An exception raised by a port handler reaches the same error box.
    SetPortErrorReporter([](const std::string& message) { Alerts::ApplicationError(QString::fromUtf8(message)); });

    // "--register URI" (or a SQLite file): the team's register instead of the
    // user's own file.
    std::optional<RegisterConfig> registerConfig;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] != QStringLiteral("--register"))
            continue;
        const RegisterUriResult parsed = RegisterConfigFromArgument(i + 1 < args.size() ? args[i + 1] : QString());
        if (!parsed.ok) {
            std::fprintf(stderr, "progrzk: %s\n", parsed.error.toUtf8().constData());
            return 2;
        }
        registerConfig = parsed.config;
    }

    int result = 0;
    {
        TProgram program;
        if (registerConfig)
            program.SetRegister(*registerConfig);
        TForm1& form1 = program.Form1();
        if (const QScreen* screen = form1.screen()) {
            const QRect area = screen->availableGeometry();
            form1.move(area.center() - QPoint(form1.width() / 2, form1.height() / 2));
        }
        form1.show();
        result = app.exec();
    }
    SetPortErrorReporter(nullptr);
    return result;
}

}  // namespace rzk
