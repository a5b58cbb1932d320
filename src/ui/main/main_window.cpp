/*
 * Builds the main window on one link: the header with its help button and service menu, the port
 * and mode panels, the coloured log with its context menu, the read and clock buttons, the phone
 * and device-table panels, and the buttons that open other windows. The construction order
 * matters: every widget exists before the handlers are connected and before FormCreate clears the
 * fields of all panels. Log lines from the link and from the port and phone panels all go through
 * AddLogLine, with a colour from LogColor. Each window button calls the opener set for it, and
 * does nothing while none is set.
 */
#include "ui/main/main_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "link/rzk_link.h"
#include "link/wire_text.h"
#include "protocol/clock.h"
#include "protocol/program_title.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/geometry.h"
#include "ui/controls/link_buttons.h"
#include "ui/controls/log_pane.h"
#include "ui/main/device_table_panel.h"
#include "ui/main/mode_panel.h"
#include "ui/main/phone_panel.h"
#include "ui/main/port_panel.h"

namespace rzk {

namespace {
// The client size is fixed, and the right-aligned widgets are placed from this width. For example,
// the window buttons start at 762 - 8 - 191 = 563 and end at 754, leaving an 8 px right margin.
constexpr int kClientWidth = 762;
constexpr int kClientHeight = 563;
}  // namespace

QColor LogColor(LogKind kind)
{
    // Info, and any kind not named here, falls through to blue.
    switch (kind) {
    case LogKind::Error:
        return QColor(255, 0, 0);
    case LogKind::MainConfirm:
        return QColor(0, 128, 0);
    case LogKind::Info:
        break;
    }
    return QColor(0, 0, 255);
}

TForm1::TForm1(RzkLink& link, QWidget* parent) : QWidget(parent, Qt::Window), link_(&link)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kProgramTitle));
    // Single fixed border with the system menu only: no minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);

    // This is connected before the panels exist, so link log lines are shown from the start.
    connect(link_, &RzkLink::LogLine, this,
            [this](const QString& text, LogKind kind) { AddLogLine(text, LogColor(kind)); });

    BuildHeader();
    portPanel_ = new TPortPanel(this, *link_);
    modePanel_ = new TModePanel(this, *link_);

    sRichEdit1 = new QTextEdit(this);
    sRichEdit1->setObjectName(QStringLiteral("sRichEdit1"));
    sRichEdit1->setGeometry(8, 106, 550, 120);
    sRichEdit1->setReadOnly(true);
    sRichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    sRichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    sRichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette logPalette = sRichEdit1->palette();
    logPalette.setColor(QPalette::Base, Qt::white);
    sRichEdit1->setPalette(logPalette);
    // The clock function lets the menu time-stamp lines; AddLogLine asks it for the prefix of each
    // line.
    logMenu_ = new TLogPaneMenu(sRichEdit1, [] { return Clock::Now(); });

    sButton2 = Button(this, "sButton2", QStringLiteral("Прочитать данные"), QRect(8, 230, 417, 27),
                      QStringLiteral("Прочитать данные из РЗК"));
    sButton16 = Button(this, "sButton16", QStringLiteral("Уст. время"), QRect(433, 230, 125, 27),
                       QStringLiteral("Установить время РЗК по часам компьютера"));

    phonePanel_ = new TPhonePanel(this, *link_);
    // The panels must exist before ConnectHandlers and FormCreate, since both reach into them.
    tablePanel_ = new TDeviceTablePanel(this, *link_);
    BuildWindowButtons();

    // The port panel reads the mode box's text only when it calls this hook, so it needs no
    // reference to the mode panel.
    portPanel_->ModeText = [this] { return modePanel_->sComboBox2->currentText(); };
    // Panel log lines get the same kind-to-colour mapping as the link's own lines.
    const auto log = [this](const QString& text, LogKind kind) { AddLogLine(text, LogColor(kind)); };
    connect(portPanel_, &TPortPanel::LogLine, this, log);
    connect(phonePanel_, &TPhonePanel::LogLine, this, log);

    ConnectHandlers();
    // FormCreate comes last because ClearFields touches every panel and the log pane.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::closeEvent(QCloseEvent* event)
{
    emit Closing();
    QWidget::closeEvent(event);
}

SharedSettings& TForm1::Shared()
{
    return link_->Shared();
}

// ---------------------------------------------------------------- layout

void TForm1::BuildHeader()
{
    sPanel1 = new QWidget(this);
    sPanel1->setObjectName(QStringLiteral("sPanel1"));
    sPanel1->setGeometry(0, 0, kClientWidth, 28);
    // The header strip spans the full client width, 28 px high.
    QLabel* title =
        Label(sPanel1, "sLabel1", QStringLiteral("Программа для начальной настройки РЗК"), QRect(8, 4, 500, 20));
    QFont headerFont(QStringLiteral("Verdana"));
    headerFont.setPixelSize(16);
    headerFont.setBold(true);
    headerFont.setUnderline(true);
    title->setFont(headerFont);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, DescriptiveColor());
    title->setPalette(palette);

    sSpeedButton1 = new QToolButton(sPanel1);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton1->setText(QStringLiteral("?"));
    // The help button sits 8 px from the right edge: 762 - 31 = 731, plus 23 px of width gives
    // 754.
    sSpeedButton1->setGeometry(kClientWidth - 31, 3, 23, 22);

    // The engineer's tools beyond the device's settings (traffic monitor,
    // backups, records) live in one menu, so the window's layout stays as it is.
    serviceButton_ = new QToolButton(sPanel1);
    serviceButton_->setObjectName(QStringLiteral("serviceButton"));
    serviceButton_->setText(QStringLiteral("Сервис"));
    serviceButton_->setToolTip(QStringLiteral("Монитор обмена, резервные копии настроек и другие инструменты"));
    // The menu opens on the first click, and it starts empty until the tools add their actions
    // through ServiceMenu().
    serviceButton_->setPopupMode(QToolButton::InstantPopup);
    // The service button ends at 647 + 80 = 727, which leaves 4 px before the help button at 731.
    serviceButton_->setGeometry(kClientWidth - 31 - 84, 3, 80, 22);
    serviceMenu_ = new QMenu(serviceButton_);
    serviceMenu_->setObjectName(QStringLiteral("serviceMenu"));
    serviceButton_->setMenu(serviceMenu_);
}

void TForm1::BuildWindowButtons()
{
    // Each window button is 191 px wide and 30 px high, stacked 36 px apart from the top of the
    // window.
    const int left = kClientWidth - 8 - 191;
    sButton15 = Button(this, "sButton15", QStringLiteral("Управление скважинами"), QRect(left, 36, 191, 30),
                       QStringLiteral("Открыть окно для настройки параметров управления скажинами"));
    sButton3 = Button(this, "sButton3", QStringLiteral("Управление 6 скважинами"), QRect(left, 72, 191, 30),
                      QStringLiteral("Открыть окно для настройки параметров управления скажинами"));
    sButton17 = Button(this, "sButton17", QStringLiteral("Режим дренажа"), QRect(left, 108, 191, 30));
    sButton14 = Button(this, "sButton14", QStringLiteral("Тест РЗК65"), QRect(left, 144, 191, 30));
    sButton13 = Button(this, "sButton13", QStringLiteral("Настроить FTP"), QRect(left, 180, 191, 30),
                       QStringLiteral("Открыть окно для пастройки параметров FTP. Для РЗК65"));
    sButton18 = Button(this, "sButton18", QStringLiteral("Разреш.Ком."), QRect(left, 216, 191, 30),
                       QStringLiteral("Разрешённые команды для номеров"));
}

void TForm1::ConnectHandlers()
{
    auto on = [this](QAbstractButton* button, void (TForm1::*handler)()) {
        // The handler is called through a member pointer, inside RunGuarded, so one helper wires
        // every button the same way.
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
    };
    on(sButton2, &TForm1::sButton2Click);
    on(sButton16, &TForm1::sButton16Click);
    on(sSpeedButton1, &TForm1::sSpeedButton1Click);
    on(sButton15, &TForm1::sButton15Click);
    on(sButton3, &TForm1::sButton3Click);
    on(sButton17, &TForm1::sButton17Click);
    on(sButton14, &TForm1::sButton14Click);
    on(sButton13, &TForm1::sButton13Click);
    on(sButton18, &TForm1::sButton18Click);
    // Only the read and clock buttons send requests, so only they follow the link; the window
    // buttons stay enabled whatever the link state.
    FollowExchange(*link_, {sButton2, sButton16});
}

// ------------------------------------------------------------ start, log

void TForm1::FormCreate()
{
    // All panels and the log start empty before the port panel starts up.
    ClearFields();
    portPanel_->FormCreate();
    link_->SetInitialRequestCounter(0);
    tablePanel_->HideEditor();
    Shared().activeWindow = kMainWindow;
    // Both shared values are reset here, and the read button resets the active window again for
    // each read.
    Shared().decimalPoint = -1;
}

void TForm1::AddLogLine(const QString& text, const QColor& color)
{
    // The prefix comes from the log menu, so the time-stamp option applies to every line added
    // here.
    AppendLogLine(sRichEdit1, text, color, logMenu_->Prefix());
}

void TForm1::AddLog(const std::string& text, LogKind kind)
{
    // The text is read as UTF-8 with an explicit size, so every byte of the string is converted.
    AddLogLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), LogColor(kind));
}

void TForm1::AddDeviceLog(const std::string& bytes, LogKind kind)
{
    // Device bytes are decoded with FromWire, not as UTF-8.
    AddLogLine(FromWire(bytes), LogColor(kind));
}

void TForm1::ClearFields()
{
    modePanel_->Clear();
    phonePanel_->Clear();
    sRichEdit1->clear();
    tablePanel_->Clear();
}

void TForm1::sButton2Click()
{
    // When the link refuses the request, nothing is cleared and nothing is sent.
    if (!link_->BeginRequest())
        return;
    Shared().activeWindow = kMainWindow;
    // Clearing first resets each panel's "as read" baseline, so the replies to this read fill
    // every field instead of leaving fields kept as changed.
    ClearFields();
    link_->SetInitialRequestCounter(0);
    // The counter is reset before the first initial request, so the request sequence starts from
    // its beginning.
    link_->SendNextInitialRequest();
}

void TForm1::sButton16Click()
{
    link_->SendRequest("!RZCD" + ClockText(false));
}

// ---------------------------------------------------------- window buttons

void TForm1::SetOpener(WindowButton button, std::function<void()> open)
{
    // The enum's underlying value indexes the seven openers, one slot for each enumerator.
    openers_[static_cast<std::size_t>(button)] = std::move(open);
}

void TForm1::Open(WindowButton button)
{
    // An opener that was never set is an empty function, so the click does nothing.
    if (const auto& open = openers_[static_cast<std::size_t>(button)])
        open();
}

void TForm1::sSpeedButton1Click()
{
    Open(WindowButton::sSpeedButton1);
}

void TForm1::sButton15Click()
{
    Open(WindowButton::sButton15);
}

void TForm1::sButton3Click()
{
    Open(WindowButton::sButton3);
}

void TForm1::sButton17Click()
{
    Open(WindowButton::sButton17);
}

void TForm1::sButton14Click()
{
    Open(WindowButton::sButton14);
}

void TForm1::sButton13Click()
{
    Open(WindowButton::sButton13);
}

void TForm1::sButton18Click()
{
    Open(WindowButton::sButton18);
}

}  // namespace rzk
