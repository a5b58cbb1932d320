#pragma once
// The main window TForm1 as a frame: the header, the log, "Прочитать данные",
// "Уст. время" and the buttons that open the other windows. It assembles the
// four panels (port and status bar, operating mode, telephone numbers, device
// table) on the link it is given, and is the log target of the replies. What
// its window buttons open is set from outside (the composition root): it
// knows no other window.
#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <string>

#include "link/reply_targets.h"
#include "protocol/dispatch.h"
#include "protocol/tagged_block.h"

class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace rzk {

class RzkLink;
class TPortPanel;
class TModePanel;
class TPhonePanel;
class TDeviceTablePanel;
class TLogPaneMenu;

// The colour of a log line of each kind: errors red, main-window
// confirmations green, information and settings-window confirmations blue.
QColor LogColor(LogKind kind);

class TForm1 : public QWidget, public LogTarget {
    Q_OBJECT
public:
    // The panels work on the link, which outlives the window.
    explicit TForm1(RzkLink& link, QWidget* parent = nullptr);
    ~TForm1() override;

    // The buttons that open another window, and what each opens (nothing
    // until it is set).
    enum class WindowButton { sSpeedButton1, sButton15, sButton3, sButton17, sButton14, sButton13, sButton18 };
    void SetOpener(WindowButton button, std::function<void()> open);

    RzkLink& Link() { return *link_; }
    SharedSettings& Shared();

    TPortPanel& PortPanel() { return *portPanel_; }
    TModePanel& ModePanel() { return *modePanel_; }
    TPhonePanel& PhonePanel() { return *phonePanel_; }
    TDeviceTablePanel& DeviceTablePanel() { return *tablePanel_; }
    // The "Сервис" menu of the header; each tool adds its own actions.
    QMenu* ServiceMenu() { return serviceMenu_; }

    // The log pane's context menu and its time-stamp option.
    TLogPaneMenu& LogMenu() { return *logMenu_; }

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

signals:
    // The main window is closing, and the program with it: the windows that
    // stay open by themselves (FTP, the traffic monitor) go with it.
    void Closing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildHeader();
    void BuildWindowButtons();
    void ConnectHandlers();
    void Open(WindowButton button);

    RzkLink* link_ = nullptr;
    TPortPanel* portPanel_ = nullptr;
    TModePanel* modePanel_ = nullptr;
    TPhonePanel* phonePanel_ = nullptr;
    TDeviceTablePanel* tablePanel_ = nullptr;
    std::array<std::function<void()>, 7> openers_;

    QWidget* sPanel1 = nullptr;  // header strip
    QTextEdit* sRichEdit1 = nullptr;
    TLogPaneMenu* logMenu_ = nullptr;  // the log pane's child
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
