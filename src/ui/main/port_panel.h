#pragma once
// The main window's port panel: the port group ("Порт": the port box and
// "Пуск") and the status bar with its lamp and text. It opens and closes the
// port through the link and shows the link's true state: a device lost while
// the port was open closes the port and says so in the log. A port that does
// not open is shown with the port's message and, below it, what the port
// doctor found on this machine. While the port is open, a request that goes
// unanswered makes the doctor look for a process that opened the port
// without a lock; one found is named in the log. When the device of the open
// port is lost, the same adapter plugged in again is offered by a button in
// the status bar (or reopened by itself, a choice in the "Сервис" menu).
#include <QComboBox>
#include <QObject>

#include <functional>

#include "protocol/dispatch.h"
#include "serial/port_doctor.h"

class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;

namespace rzk {

class RzkLink;
class TReconnect;
class TsGroupBox;
class TStatusLamp;

// The port box: a drop-down list of the ports present, in which a device
// path may also be typed. The list is read again each time it is opened
// (ports plugged in after start appear), keeping what the box holds. A text
// too long for the box is shown whole in its hint.
class TPortComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPortComboBox(QWidget* parent = nullptr);

    // Where the list comes from (the machine's ports unless a test sets it).
    std::function<QStringList()> ListPorts;

    // Reads the list anew; the current text stays, selected if listed.
    void RefreshPorts();

    void showPopup() override;

private:
    void UpdateHint();
};

class TPortPanel : public QObject {
    Q_OBJECT
public:
    // Builds the controls into the main window.
    TPortPanel(QWidget* form, RzkLink& link);

    // The text of the operating-mode box, for the status text.
    std::function<QString()> ModeText;

    void FormCreate();
    void sButton1Click();
    void ShowPortClosed();
    void ShowPortOpen();
    void SetStatusText(const QString& text);
    void CreateStatusLamp();

    // The system trees the doctor and the reconnect read (tests set fixture
    // trees), and who the program runs as (this process unless a test sets it).
    void SetSystemRoots(const TSystemRoots& roots);
    std::function<TProcessIds()> ProcessIds;
    TReconnect& Reconnect() { return *reconnect_; }
    // The panel's choices in the "Сервис" menu.
    void AddServiceActions(QMenu* menu);

    TsGroupBox* sGroupBox1 = nullptr;  // "Порт"
    TPortComboBox* sComboBox1 = nullptr;
    QPushButton* sButton1 = nullptr;
    QStatusBar* sStatusBar1 = nullptr;
    QLabel* statusPanel1 = nullptr;  // panel 1 of the status bar
    TStatusLamp* statusLamp = nullptr;
    QPushButton* reconnectButton = nullptr;  // "Открыть ttyUSB1": the adapter is back

signals:
    void LogLine(const QString& text, rzk::LogKind kind);

private:
    void OnPortLost();
    // Opens the port as "Пуск" does: true when open; a refusal raises EComPort.
    bool OpenChosenPort(const QString& port);
    void ReportOpenFailure(const QString& port, const std::exception& e);
    void ShowOffer(const QString& port);
    void OnRequestUnanswered();

    QWidget* form_;
    RzkLink& link_;
    TReconnect* reconnect_ = nullptr;
    TSystemRoots roots_;
    QString offeredPort_;
    TUnansweredWatch unanswered_;
};

}  // namespace rzk
