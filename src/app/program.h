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

#include "register/register_config.h"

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
    // The device journal on the register (the user's own file unless the
    // program was started with another; see SetRegister).
    TJournalWindow& Journal();
    void SetRegister(const RegisterConfig& config) { register_ = config; }
    // The traffic monitor, opened (it exists only while it is open).
    TTrafficMonitor& ShowTrafficMonitor();
    TTrafficMonitor* TrafficMonitor() const;

private:
    void JoinWindowButtons();
    void JoinServiceMenu();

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
