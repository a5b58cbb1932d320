#pragma once
// The composition root: the link and its reply router, the main window, and
// every other window and tool, each joined to the program in one way: a
// button of the main window or an entry of its "Сервис" menu opens it, and
// its reply target is attached to the router. Start-up builds only the main
// window; the others are made the first time they are opened (a target not
// attached yet lets its replies pass unapplied, see reply_router.h).
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "register/register_config.h"
#include "register/register_settings.h"

namespace rzk {

class RzkLink;
class TReplyRouter;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TNaFTP;
class TBackupWindow;
class TJournalWindow;
class TTrafficMonitor;
class TRecordKeeper;
class TRecordWindow;
class TEarlySensorReplies;
class RegisterWriter;
class TSessionRegistrar;
class TRegisterStatus;
class TRegisterSettingsWindow;
class TSitePrompt;

class TProgram {
public:
    // Needs a QApplication.
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    RzkLink& Link() { return *link_; }
    TReplyRouter& Router() { return *router_; }
    TForm1& Form1() { return *form1_; }

    // Each window, made (hidden, above the main window, attached to the
    // router) now if it does not exist yet.
    TForm3& About();
    TNaFTP& Ftp();
    TForm2& TestWindow();
    TForm4& Wells();
    TForm5& Drainage();
    TForm6& AllowedCommands();
    TForm7& SixWells();
    TBackupWindow& Backup();
    // The device journal on the register (the one the settings name, or the
    // one the program was started with; see SetRegister).
    TJournalWindow& Journal();
    // The register for this run, whatever the settings say (--register).
    void SetRegister(const RegisterConfig& config);
    // The program's settings file (tests point it at their own); the
    // register settings are read from it again.
    void SetSettingsPath(const QString& path);
    // The register settings window, made now if it does not exist yet.
    TRegisterSettingsWindow& RegisterSettingsWindow();
    // The register in force, and the sessions' way to it (nullptr when
    // sessions are not recorded).
    const RegisterConfig& Register() const { return register_; }
    RegisterWriter* Writer() const { return writer_.get(); }
    TSessionRegistrar& Registrar() { return *registrar_; }
    TRegisterStatus& RegisterStatus() { return *registerStatus_; }
    // The question about the device's site (made when first asked).
    TSitePrompt* SitePrompt() const { return sitePrompt_; }
    // The traffic monitor, opened (it exists only while it is open).
    TTrafficMonitor& ShowTrafficMonitor();
    TTrafficMonitor* TrafficMonitor() const;

private:
    void JoinWindowButtons();
    void JoinServiceMenu();
    void JoinRegister();
    // Makes the writer for the register settings in force (again).
    void ApplyRegister();
    void AskSite();

    std::unique_ptr<RzkLink> link_;
    std::unique_ptr<TReplyRouter> router_;
    std::unique_ptr<TEarlySensorReplies> earlySensor_;
    std::unique_ptr<TForm1> form1_;
    // The windows are the main window's children (Qt owns them).
    TForm3* about_ = nullptr;
    TNaFTP* ftp_ = nullptr;
    TForm2* test_ = nullptr;
    TForm4* wells_ = nullptr;
    TForm5* drainage_ = nullptr;
    TForm6* allowed_ = nullptr;
    TForm7* sixWells_ = nullptr;
    TBackupWindow* backup_ = nullptr;
    TJournalWindow* journal_ = nullptr;
    RegisterConfig register_ = DefaultRegisterConfig();
    std::optional<RegisterConfig> commandLineRegister_;
    QString settingsPath_ = ProgramSettingsPath();
    RegisterSettings registerSettings_;
    std::unique_ptr<RegisterWriter> writer_;
    TSessionRegistrar* registrar_ = nullptr;
    TRegisterStatus* registerStatus_ = nullptr;
    TRegisterSettingsWindow* registerSettingsWindow_ = nullptr;
    TSitePrompt* sitePrompt_ = nullptr;
    TRecordKeeper* recordKeeper_ = nullptr;
    TRecordWindow* recordWindow_ = nullptr;
    QPointer<TTrafficMonitor> monitor_;
};

// Installs Qt's own Russian translation (the texts of message-box buttons and
// edit menus) into the application. Looks in Qt's translations folder, then
// in share/qt6/translations beside the program's bin/ folder, then in the
// given folder (empty: none); false when no translation was found, and the
// program goes on in the toolkit's own words (and says so on its error output).
bool InstallQtTranslation(const QString& extraFolder = QString());

// Creates the application and the program, shows the main window and runs
// the event loop until it closes.
int RunProgram(int argc, char** argv);

}  // namespace rzk
