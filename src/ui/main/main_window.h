#pragma once
// The main window TForm1 as a frame: the header, the log, "Прочитать данные",
// "Уст. время" and the buttons that open the settings windows. It assembles
// the four panels (port and status bar, operating mode, telephone numbers,
// device table), owns the link and the reply router, and is the log target of
// the replies.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <string>

#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"
#include "link/reply_targets.h"

class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace rzk {

class RzkLink;
class TReplyRouter;
class TPortPanel;
class TModePanel;
class TPhonePanel;
class TDeviceTablePanel;
class TForm3;
class TNaFTP;
class TForm2;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TLogPaneMenu;
class TTrafficMonitor;

// The colour of a log line of each kind: errors red, main-window
// confirmations green, information and settings-window confirmations blue.
QColor LogColor(LogKind kind);

class TForm1 : public QWidget, public LogTarget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The other windows, created after this one (program start-up). Attaching
    // them connects them to the router and to the panels whose data they show.
    struct Windows {
        TForm3* Form3 = nullptr;
        TNaFTP* NaFTP = nullptr;
        TForm2* Form2 = nullptr;
        TForm4* Form4 = nullptr;
        TForm5* Form5 = nullptr;
        TForm6* Form6 = nullptr;
        TForm7* Form7 = nullptr;
    };
    void AttachWindows(const Windows& windows);
    const Windows& AttachedWindows() const { return windows_; }

    RzkLink& Link() { return *link_; }
    TReplyRouter& Router() { return *router_; }
    SharedSettings& Shared();

    TPortPanel& PortPanel() { return *portPanel_; }
    TModePanel& ModePanel() { return *modePanel_; }
    TPhonePanel& PhonePanel() { return *phonePanel_; }
    TDeviceTablePanel& DeviceTablePanel() { return *tablePanel_; }
    // The "Сервис" menu of the header; each tool adds its own actions.
    QMenu* ServiceMenu() { return serviceMenu_; }

    // The log pane's context menu and its time-stamp option.
    TLogPaneMenu& LogMenu() { return *logMenu_; }
    // Opens the traffic monitor (created on demand; it goes when closed).
    void ShowTrafficMonitor();
    TTrafficMonitor* TrafficMonitor() const;

    void AddLogLine(const QString& text, const QColor& color);
    void ClearFields();

    // LogTarget.
    void AddLog(const std::string& text, LogKind kind) override;
    void AddDeviceLog(const std::string& bytes, LogKind kind) override;

    // Event handlers.
    void FormCreate();
    void sButton2Click();
    void sButton16Click();
    void sSpeedButton1Click();
    void sButton15Click();
    void sButton3Click();
    void sButton17Click();
    void sButton14Click();
    void sButton13Click();
    void sButton18Click();

protected:
    // Closing the main window ends the program: the FTP window goes with it.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildHeader();
    void BuildWindowButtons();
    void ConnectHandlers();

    RzkLink* link_ = nullptr;
    TReplyRouter* router_ = nullptr;
    TPortPanel* portPanel_ = nullptr;
    TModePanel* modePanel_ = nullptr;
    TPhonePanel* phonePanel_ = nullptr;
    TDeviceTablePanel* tablePanel_ = nullptr;
    Windows windows_;

    QWidget* sPanel1 = nullptr;  // header strip
    QTextEdit* sRichEdit1 = nullptr;
    TLogPaneMenu* logMenu_ = nullptr;
    QPointer<TTrafficMonitor> trafficMonitor_;
    QPushButton* sButton2 = nullptr;
    QPushButton* sButton16 = nullptr;
    QToolButton* sSpeedButton1 = nullptr;
    QToolButton* serviceButton_ = nullptr;
    QMenu* serviceMenu_ = nullptr;
    QPushButton* sButton15 = nullptr;
    QPushButton* sButton3 = nullptr;
    QPushButton* sButton17 = nullptr;
    QPushButton* sButton14 = nullptr;
    QPushButton* sButton13 = nullptr;
    QPushButton* sButton18 = nullptr;
};

}  // namespace rzk
