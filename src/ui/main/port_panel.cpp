/*
 * Builds the port group and the status bar into the main window and keeps them in step with the
 * link. "Пуск" and the reconnect offer both go through OpenChosenPort, which first closes any open
 * port, tells the reconnect watcher and resets the unanswered-request watch, then opens the chosen
 * path; on success it shows the port open and lets the watcher remember its adapter. A refused
 * open is shown with the port doctor's findings. The link's PortLost and RequestUnanswered signals
 * lead to log lines and, on a loss, the watch for the adapter. The status lamp must exist
 * (FormCreate or CreateStatusLamp) before any ShowPort call, since those paint it without a check.
 */
#include "ui/main/port_panel.h"

#include <QColor>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include <filesystem>

#include "link/rzk_link.h"
#include "serial/bcport.h"
#include "serial/port_list.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/group_box.h"
#include "ui/controls/status_lamp.h"
#include "ui/main/reconnect.h"

namespace rzk {

namespace {
// The main window's client size: the status bar is placed on its bottom edge from these numbers,
// not by a layout.
constexpr int kClientWidth = 762;
constexpr int kClientHeight = 563;
constexpr int kStatusBarHeight = 19;
const QString kPortHint = QStringLiteral("Выбрать порт");

// Lists the machine's serial ports for the box; a listing error is reported and the list as it
// stands is returned, so refreshing the box does not throw.
QStringList MachinePorts()
{
    QStringList ports;
    try {
        ListSerialPorts(ports);
    } catch (const std::exception& e) {
        ReportException(e);
    }
    return ports;
}
}  // namespace

TPortComboBox::TPortComboBox(QWidget* parent) : QComboBox(parent), ListPorts(MachinePorts)
{
    // The user may also type a device path; an empty box is no port.
    setEditable(true);
    // With NoInsert a typed path is never added to the list, so the list holds only what ListPorts
    // returned.
    setInsertPolicy(QComboBox::NoInsert);
    setToolTip(kPortHint);
    connect(this, &QComboBox::currentTextChanged, this, [this] { UpdateHint(); });
    // Once the user leaves the box, a long path shows from its start.
    connect(lineEdit(), &QLineEdit::editingFinished, this, [this] { lineEdit()->setCursorPosition(0); });
}

// The text is saved first because clear() would lose it. The list is rebuilt only when it differs,
// so an unchanged list keeps its selection; the saved text is then selected if listed exactly,
// else set back as typed text, e.g. a typed /dev/ttyS9 absent from the new list stays in the box.
void TPortComboBox::RefreshPorts()
{
    const QString text = currentText();
    // Without ListPorts the list is simply empty.
    const QStringList ports = ListPorts ? ListPorts() : QStringList();
    QStringList listed;
    for (int i = 0; i < count(); ++i)
        listed << itemText(i);
    if (listed != ports) {
        clear();
        addItems(ports);
    }
    const int index = findText(text, Qt::MatchExactly);
    if (index >= 0)
        setCurrentIndex(index);
    else
        setEditText(text);
}

void TPortComboBox::showPopup()
{
    RefreshPorts();
    QComboBox::showPopup();
}

void TPortComboBox::UpdateHint()
{
    const QString text = currentText();
    // The room is the line edit's width less 6, or the whole box without a line edit; an empty or
    // fitting text keeps the plain hint.
    const int room = lineEdit() ? lineEdit()->width() - 6 : width();
    const bool fits = fontMetrics().horizontalAdvance(text) <= room;
    setToolTip(text.isEmpty() || fits ? kPortHint : kPortHint + QStringLiteral(": ") + text);
}

TPortPanel::TPortPanel(QWidget* form, RzkLink& link) : QObject(form), form_(form), link_(link)
{
    setObjectName(QStringLiteral("PortPanel"));
    sGroupBox1 = Group(form, "sGroupBox1", QStringLiteral("Порт"), QRect(8, 36, 209, 66));
    sComboBox1 = new TPortComboBox(sGroupBox1);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    sComboBox1->setGeometry(8, 28, 105, 25);
    sButton1 =
        Button(sGroupBox1, "sButton1", QStringLiteral("Пуск"), QRect(120, 27, 81, 27), QStringLiteral("Открыть порт"));

    sStatusBar1 = new QStatusBar(form);
    sStatusBar1->setObjectName(QStringLiteral("sStatusBar1"));
    sStatusBar1->setSizeGripEnabled(false);
    sStatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    // A fixed 20-pixel first panel keeps the left end of the bar free for the lamp that
    // CreateStatusLamp places there later.
    auto* panel0 = new QWidget(sStatusBar1);
    panel0->setFixedWidth(20);
    sStatusBar1->addWidget(panel0);
    statusPanel1 = new QLabel(sStatusBar1);
    statusPanel1->setObjectName(QStringLiteral("sStatusBar1Panel1"));
    statusPanel1->setMinimumWidth(50);
    sStatusBar1->addWidget(statusPanel1, 1);

    // The offer of an adapter plugged in again, at the right of the status bar.
    reconnectButton = new QPushButton(sStatusBar1);
    reconnectButton->setObjectName(QStringLiteral("reconnectButton"));
    reconnectButton->setFixedHeight(kStatusBarHeight - 2);
    reconnectButton->setVisible(false);
    sStatusBar1->addPermanentWidget(reconnectButton);

    // By default this process's ids; tests may replace the function.
    ProcessIds = [] { return TProcessIds::Current(); };
    reconnect_ = new TReconnect(this);
    // For a reopen by itself any exception becomes the error text, since TReconnect takes a bool
    // and a message rather than a throw.
    reconnect_->OpenPort = [this](const QString& port, QString& error) {
        try {
            sComboBox1->setEditText(port);
            return OpenChosenPort(port);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            return false;
        }
    };
    connect(reconnect_, &TReconnect::LogLine, this, &TPortPanel::LogLine);
    connect(reconnect_, &TReconnect::Offer, this, [this](const QString& port) { ShowOffer(port); });
    connect(reconnect_, &TReconnect::OfferWithdrawn, this, [this] {
        offeredPort_.clear();
        reconnectButton->setVisible(false);
    });
    connect(reconnectButton, &QPushButton::clicked, this, [this] {
        // Copied first: a successful open makes the watcher withdraw the offer, which clears
        // offeredPort_ during the call.
        const QString port = offeredPort_;
        RunGuarded([&] {
            sComboBox1->setEditText(port);
            sButton1Click();
        });
    });

    connect(sButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { sButton1Click(); }); });
    connect(&link_, &RzkLink::PortLost, this, [this] { OnPortLost(); });
    connect(&link_, &RzkLink::RequestUnanswered, this, [this] { OnRequestUnanswered(); });
}

void TPortPanel::SetSystemRoots(const TSystemRoots& roots)
{
    roots_ = roots;
    reconnect_->SetSystemRoots(roots);
}

void TPortPanel::AddServiceActions(QMenu* menu)
{
    QAction* action = menu->addAction(QStringLiteral("Открывать порт сам, когда адаптер подключат снова"));
    action->setObjectName(QStringLiteral("autoReopenAction"));
    action->setCheckable(true);
    // The tick shows the setting as read when the menu is built; each toggle writes the setting at
    // once.
    action->setChecked(TReconnect::AutoReopen());
    action->setToolTip(QStringLiteral("Если связь с устройством потеряна, порт того же адаптера откроется сам, "
                                      "под каким бы именем адаптер ни подключили"));
    connect(action, &QAction::toggled, this, [](bool on) { TReconnect::SetAutoReopen(on); });
}

void TPortPanel::ShowOffer(const QString& port)
{
    offeredPort_ = port;
    // The button names only the file, e.g. /dev/ttyUSB1 gives "Открыть ttyUSB1"; the hint keeps
    // the full path.
    const QString name = QString::fromStdString(std::filesystem::path(port.toStdString()).filename().string());
    reconnectButton->setText(QStringLiteral("Открыть %1").arg(name));
    reconnectButton->setToolTip(QStringLiteral("Адаптер подключён снова: открыть порт %1").arg(port));
    reconnectButton->setVisible(true);
}

void TPortPanel::FormCreate()
{
    sComboBox1->clear();
    // Ports are listed once at start; the first is chosen, or none when the list is empty, so
    // "Пуск" then reports that no port is chosen.
    const QStringList ports = sComboBox1->ListPorts ? sComboBox1->ListPorts() : QStringList();
    sComboBox1->addItems(ports);
    sComboBox1->setCurrentIndex(ports.isEmpty() ? -1 : 0);
    // The lamp must exist before ShowPortClosed paints it.
    CreateStatusLamp();
    statusLamp->setVisible(true);
    ShowPortClosed();
}

void TPortPanel::CreateStatusLamp()
{
    // A second call keeps the first lamp.
    if (statusLamp)
        return;
    statusLamp = new TStatusLamp(sStatusBar1);
    statusLamp->setObjectName(QStringLiteral("StatusLamp"));
    statusLamp->setGeometry(20 - 19, 3, 15, 15);
    statusLamp->raise();
}

void TPortPanel::sButton1Click()
{
    const QString port = sComboBox1->currentText().trimmed();
    // An empty box closes any open port and marks the close as the user's, so no reconnect watch
    // follows, before the input error is shown.
    if (port.isEmpty()) {
        link_.ClosePort();
        reconnect_->PortClosed();
        ShowPortClosed();
        Alerts::InputError(QStringLiteral("Не выбран порт"), form_);
        return;
    }
    try {
        OpenChosenPort(port);
    } catch (const EComPort& e) {
        ReportOpenFailure(port, e);  // the port's message, with the doctor's findings
    }
}

bool TPortPanel::OpenChosenPort(const QString& port)
{
    // Closing first, as a user close, means switching ports never leaves the old port open or
    // watched; the unanswered watch starts afresh for the new port.
    link_.ClosePort();
    reconnect_->PortClosed();
    ShowPortClosed();
    unanswered_.Reset();
    // The path is passed in the file system's encoding.
    link_.OpenPort(QFile::encodeName(port).toStdString());
    // A port that neither opens nor throws gives false and stays shown closed.
    if (!link_.IsOpen())
        return false;
    ShowPortOpen();
    // Only after a real open, so the watcher remembers the adapter of a port that opened.
    reconnect_->PortOpened(port);
    return true;
}

void TPortPanel::ReportOpenFailure(const QString& port, const std::exception& e)
{
    const std::string name = QFile::encodeName(port).toStdString();
    // The remembered identity lets the doctor look for the adapter last opened under this name.
    const TPortFindings findings =
        ExaminePort(name, roots_, ProcessIds ? ProcessIds() : TProcessIds{}, reconnect_->Remembered(port));
    // Each note's text and commands stay apart up to the box.
    QList<AlertNote> details;
    for (const TDoctorNote& note : DescribeFindings(findings)) {
        QStringList commands;
        for (const std::string& c : note.commands)
            commands << QString::fromStdString(c);
        details.append({QString::fromStdString(note.text), commands});
    }
    Alerts::ApplicationError(QString::fromUtf8(e.what()), details, form_);
}

void TPortPanel::OnRequestUnanswered()
{
    const auto now = TUnansweredWatch::Clock::now();
    // Nothing while the port is closed, and only when the watch says a check is due.
    if (!link_.IsOpen() || !unanswered_.Due(now))
        return;
    const auto lines = unanswered_.Unanswered(link_.PortName(), roots_, ProcessIds ? ProcessIds() : TProcessIds{}, now);
    for (const std::string& line : lines)
        emit LogLine(QString::fromStdString(line), LogKind::Error);
}

void TPortPanel::OnPortLost()
{
    ShowPortClosed();
    emit LogLine(QStringLiteral("Связь с портом %1 потеряна: порт закрыт").arg(sComboBox1->currentText()),
                 LogKind::Error);
    // Starts the watch for the same adapter; an offer or a reopen comes later through the
    // watcher's signals.
    reconnect_->PortLost();
}

void TPortPanel::ShowPortClosed()
{
    statusLamp->SetColor(QColor(255, 0, 0));
    SetStatusText(QStringLiteral("Порт закрыт"));
}

void TPortPanel::ShowPortOpen()
{
    statusLamp->SetColor(QColor(0, 255, 0));
    // E.g. "Порт открыт.  /dev/ttyUSB0  " followed by the mode text, or by nothing when ModeText
    // is unset.
    SetStatusText(QStringLiteral("Порт открыт.  ") + sComboBox1->currentText() + QStringLiteral("  ") +
                  (ModeText ? ModeText() : QString()));
}

void TPortPanel::SetStatusText(const QString& text)
{
    statusPanel1->setText(QStringLiteral("  ") + text);
}

}  // namespace rzk
