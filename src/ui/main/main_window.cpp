#include "ui/main/main_window.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolButton>

#include <vector>

#include "protocol/clock.h"
#include "protocol/device_table.h"
#include "protocol/phones.h"
#include "serial/bcport.h"
#include "serial/port_list.h"
#include "ui/controls/alerts.h"
#include "ui/controls/group_box.h"
#include "ui/controls/log_pane.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/radio_group.h"
#include "ui/controls/status_lamp.h"
#include "ui/main/about_window.h"
#include "ui/main/app_errors.h"
#include "ui/main/rzk_link.h"
#include "ui/main/wire_text.h"
#include "ui/settings/allowed_commands_window.h"
#include "ui/settings/drainage_window.h"
#include "ui/settings/ftp_window.h"
#include "ui/settings/six_well_window.h"
#include "ui/settings/test_window.h"
#include "ui/settings/well_window.h"

namespace rzk {

namespace {

constexpr int kClientWidth = 762;
constexpr int kClientHeight = 563;
constexpr int kStatusBarHeight = 19;
constexpr int kGridRows = 1 + kMaxDevices;  // header row 0, device rows 1-32
constexpr int kGridColumns = 4;

const QString kPhoneMask = QStringLiteral("!\\8\\(999\\)999-99-99;0;*");

// The device type table, by the index sent on the wire.
const std::array<const char*, kDeviceTypeCount> kDeviceTypeNames{"Кордак 3М", "ТЛ1", "Кордак 4Э",
                                                                 "КМРТ16",    "ПЛЭ", "МЕРАН"};

QStringList DeviceTypeNames()
{
    QStringList names;
    for (const char* name : kDeviceTypeNames)
        names << QString::fromUtf8(name);
    return names;
}

QStringList BusSpeedTexts()
{
    QStringList texts;
    for (const std::string_view speed : kBusSpeeds)
        texts << QString::fromLatin1(speed.data(), static_cast<qsizetype>(speed.size()));
    return texts;
}

// The grid cell of a type or speed index: the table's text, or the character
// itself when it lies outside the table (written back unchanged).
QString IndexCellText(char index, int tableIndex, const QStringList& table)
{
    if (tableIndex >= 0 && tableIndex < table.size())
        return table.at(tableIndex);
    return FromWire(std::string_view(&index, 1));
}

// The index character a type or speed cell stands for (see CellIndex).
std::optional<char> CellToIndex(const QString& cell, const QStringList& table)
{
    std::vector<std::string> wire;
    for (const QString& entry : table)
        wire.push_back(ToWire(entry));
    const std::vector<std::string_view> entries(wire.begin(), wire.end());
    return CellIndex(ToWire(cell), entries);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QRect& geometry,
                    const QString& hint = QString())
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    if (!hint.isEmpty())
        button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text, const QRect& geometry)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

TsGroupBox* Group(QWidget* parent, const char* name, const QString& title, const QRect& geometry)
{
    auto* group = new TsGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    return group;
}

}  // namespace

QColor LogColor(LogKind kind)
{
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

TForm1::TForm1(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("ПрогРЗК 1.14"));
    // Single fixed border with the system menu only: no minimise, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(13);
    setFont(font);

    link_ = new RzkLink(this);
    link_->SetReplyContext(this);
    connect(link_, &RzkLink::LogLine, this,
            [this](const QString& text, LogKind kind) { AddLogLine(text, LogColor(kind)); });

    BuildHeader();
    BuildPortGroup();
    BuildModeGroup();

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

    sButton2 = Button(this, "sButton2", QStringLiteral("Прочитать данные"), QRect(8, 230, 417, 27),
                      QStringLiteral("Прочитать данные из РЗК"));
    sButton16 = Button(this, "sButton16", QStringLiteral("Уст. время"), QRect(433, 230, 125, 27),
                       QStringLiteral("Установить время РЗК по часам компьютера"));

    BuildPhoneGroup();
    BuildConfigGroup();
    BuildWindowButtons();
    BuildStatusBar();
    ConnectHandlers();
    FormCreate();
}

TForm1::~TForm1()
{
    // The port closes before the windows its replies reach go away.
    link_->SetReplyContext(nullptr);
    link_->BComPort1->Close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (windows_.NaFTP)
        windows_.NaFTP->hide();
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
    sLabel1 = Label(sPanel1, "sLabel1", QStringLiteral("Программа для начальной настройки РЗК"), QRect(8, 4, 500, 20));
    QFont headerFont(QStringLiteral("Verdana"));
    headerFont.setPixelSize(16);
    headerFont.setBold(true);
    headerFont.setUnderline(true);
    sLabel1->setFont(headerFont);
    QPalette palette = sLabel1->palette();
    palette.setColor(QPalette::WindowText, QColor(kDescriptiveRgb[0], kDescriptiveRgb[1], kDescriptiveRgb[2]));
    sLabel1->setPalette(palette);

    sSpeedButton1 = new QToolButton(sPanel1);
    sSpeedButton1->setObjectName(QStringLiteral("sSpeedButton1"));
    sSpeedButton1->setText(QStringLiteral("?"));
    sSpeedButton1->setGeometry(kClientWidth - 31, 3, 23, 22);
}

void TForm1::BuildPortGroup()
{
    sGroupBox1 = Group(this, "sGroupBox1", QStringLiteral("Порт"), QRect(8, 36, 209, 66));
    sComboBox1 = new QComboBox(sGroupBox1);
    sComboBox1->setObjectName(QStringLiteral("sComboBox1"));
    sComboBox1->setGeometry(8, 28, 105, 25);
    // The user may also type a device path; an empty box is no port.
    sComboBox1->setEditable(true);
    sComboBox1->setInsertPolicy(QComboBox::NoInsert);
    sComboBox1->setToolTip(QStringLiteral("Выбрать порт"));
    sButton1 =
        Button(sGroupBox1, "sButton1", QStringLiteral("Пуск"), QRect(120, 27, 81, 27), QStringLiteral("Открыть порт"));
}

void TForm1::BuildModeGroup()
{
    sGroupBox2 = Group(this, "sGroupBox2", QStringLiteral("Режим работы"), QRect(232, 36, 321, 66));
    sLabel2 = Label(sGroupBox2, "sLabel2", QStringLiteral("Передача при"), QRect(6, 32, 97, 18));
    sComboBox2 = new QComboBox(sGroupBox2);
    sComboBox2->setObjectName(QStringLiteral("sComboBox2"));
    sComboBox2->setGeometry(104, 28, 128, 25);
    sComboBox2->setToolTip(QStringLiteral("Режим работы РЗК"));
    sComboBox2->addItems({QStringLiteral("любых изменениях"), QStringLiteral("авариях")});
    // The box is narrower than its longest item: the open list shows it whole.
    sComboBox2->view()->setMinimumWidth(sComboBox2->sizeHint().width());
    sComboBox2->setCurrentIndex(-1);
    sButton5 = Button(sGroupBox2, "sButton5", QStringLiteral("Установить"), QRect(235, 27, 81, 27),
                      QStringLiteral("Установить режим работы"));
}

void TForm1::BuildPhoneGroup()
{
    sGroupBox3 = Group(this, "sGroupBox3", QStringLiteral("Номера телефонов"), QRect(8, 262, 278, 274));
    static const char* const editNames[5] = {"sMaskEdit3", "sMaskEdit4", "sMaskEdit5", "sMaskEdit6", "sMaskEdit7"};
    const QString hints[5] = {
        QStringLiteral("Номер телефона первого диспетчера"), QStringLiteral("Номер телефона второго диспетчера"),
        QStringLiteral("Номер телефона службы КИПиА"), QStringLiteral("Номер телефона руководителя"),
        QStringLiteral("Дополнительный номер телефона ")};
    QFont editFont(QStringLiteral("Verdana"));
    editFont.setPixelSize(15);
    std::array<TsMaskEdit*, 5> edits{};
    for (int i = 0; i < 5; ++i) {
        const int top = 30 + 40 * i;
        phoneRowLabels[static_cast<std::size_t>(i)] =
            Label(sGroupBox3, nullptr, QString::number(i + 1) + QStringLiteral(")"), QRect(8, top + 4, 20, 18));
        auto* edit = new TsMaskEdit(kPhoneMask, sGroupBox3);
        edit->setObjectName(QString::fromLatin1(editNames[i]));
        edit->setGeometry(28, top, 165, 27);
        edit->setFont(editFont);
        edit->setToolTip(hints[i]);
        edits[static_cast<std::size_t>(i)] = edit;
    }
    sMaskEdit3 = edits[0];
    sMaskEdit4 = edits[1];
    sMaskEdit5 = edits[2];
    sMaskEdit6 = edits[3];
    sMaskEdit7 = edits[4];

    auto rightsBox = [this](const char* name, const QString& hint, int left, int top) {
        auto* box = new QCheckBox(sGroupBox3);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(left, top + 5, 20, 18);
        box->setToolTip(hint);
        return box;
    };
    const QString voiceHint = QStringLiteral("Разрешить голосовую связь");
    const QString alarmHint = QStringLiteral("Разрешить аварийную рассылку");
    sCheckBox1 = rightsBox("sCheckBox1", voiceHint, 210, 30);
    sCheckBox2 = rightsBox("sCheckBox2", alarmHint, 240, 30);
    sCheckBox3 = rightsBox("sCheckBox3", voiceHint, 210, 70);
    sCheckBox4 = rightsBox("sCheckBox4", alarmHint, 240, 70);

    sButton6 = Button(sGroupBox3, "sButton6", QStringLiteral("Установить"), QRect(8, 236, 262, 27),
                      QStringLiteral("Установить номера телефонов"));
}

void TForm1::BuildConfigGroup()
{
    sGroupBox4 = Group(this, "sGroupBox4", QStringLiteral("Конфигурация"), QRect(296, 262, 457, 274));

    StringGrid1 = new QTableWidget(kGridRows, kGridColumns, sGroupBox4);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setGeometry(16, 32, 401, 161);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->setShowGrid(true);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const int widths[kGridColumns] = {30, 110, 110, 110};
    for (int c = 0; c < kGridColumns; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            StringGrid1->setItem(r, c, new QTableWidgetItem);
    const QString headers[kGridColumns] = {QStringLiteral(" №"), QStringLiteral(" Устройство"),
                                           QStringLiteral("  Скорость"), QStringLiteral("   Номер")};
    for (int c = 0; c < kGridColumns; ++c) {
        QTableWidgetItem* item = StringGrid1->item(0, c);
        item->setText(headers[c]);
        item->setBackground(QColor(240, 251, 255));
    }

    sButton10 = Button(sGroupBox4, "sButton10", QStringLiteral("Добавить"), QRect(16, 200, 130, 27),
                       QStringLiteral("Добавить в список новое устройство"));
    sButton9 = Button(sGroupBox4, "sButton9", QStringLiteral("Редактировать"), QRect(151, 200, 131, 27),
                      QStringLiteral("Редактировать выбранное устройство"));
    sButton8 = Button(sGroupBox4, "sButton8", QStringLiteral("Удалить"), QRect(287, 200, 130, 27),
                      QStringLiteral("Удалить устройство из списка"));
    sButton7 = Button(sGroupBox4, "sButton7", QStringLiteral("Установить"), QRect(16, 236, 401, 27),
                      QStringLiteral("Установить конфигурацию на РЗК"));

    sPanel14 = new QFrame(sGroupBox4);
    sPanel14->setObjectName(QStringLiteral("sPanel14"));
    sPanel14->setGeometry(8, 80, 417, 97);
    sPanel14->setFrameShape(QFrame::StyledPanel);
    sPanel14->setFrameShadow(QFrame::Raised);
    sPanel14->setAutoFillBackground(true);
    Label(sPanel14, nullptr, QStringLiteral("Устройство"), QRect(8, 6, 130, 18));
    Label(sPanel14, nullptr, QStringLiteral("Скорость"), QRect(150, 6, 120, 18));
    Label(sPanel14, nullptr, QStringLiteral("Номер"), QRect(290, 6, 80, 18));
    sComboBox3 = new QComboBox(sPanel14);
    sComboBox3->setObjectName(QStringLiteral("sComboBox3"));
    sComboBox3->setGeometry(8, 26, 135, 25);
    sComboBox4 = new QComboBox(sPanel14);
    sComboBox4->setObjectName(QStringLiteral("sComboBox4"));
    sComboBox4->setGeometry(150, 26, 130, 25);
    sMaskEdit8 = new TsMaskEdit(QStringLiteral("999;0;*"), sPanel14);
    sMaskEdit8->setObjectName(QStringLiteral("sMaskEdit8"));
    sMaskEdit8->setGeometry(290, 26, 60, 25);
    sButton11 = Button(sPanel14, "sButton11", QStringLiteral("OK"), QRect(100, 62, 100, 27),
                       QStringLiteral("Подтвердить введённые данные"));
    sButton12 = Button(sPanel14, "sButton12", QStringLiteral("Отмена"), QRect(216, 62, 100, 27),
                       QStringLiteral("Отменить ввод данных"));
    sPanel14->raise();
}

void TForm1::BuildWindowButtons()
{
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

void TForm1::BuildStatusBar()
{
    sStatusBar1 = new QStatusBar(this);
    sStatusBar1->setObjectName(QStringLiteral("sStatusBar1"));
    sStatusBar1->setSizeGripEnabled(false);
    sStatusBar1->setGeometry(0, kClientHeight - kStatusBarHeight, kClientWidth, kStatusBarHeight);
    auto* panel0 = new QWidget(sStatusBar1);
    panel0->setFixedWidth(20);
    sStatusBar1->addWidget(panel0);
    statusPanel1 = new QLabel(sStatusBar1);
    statusPanel1->setObjectName(QStringLiteral("sStatusBar1Panel1"));
    statusPanel1->setMinimumWidth(50);
    sStatusBar1->addWidget(statusPanel1, 1);
}

void TForm1::CreateStatusLamp()
{
    if (statusLamp)
        return;
    statusLamp = new TStatusLamp(sStatusBar1);
    statusLamp->setObjectName(QStringLiteral("StatusLamp"));
    statusLamp->setGeometry(20 - 19, 3, 15, 15);
    statusLamp->raise();
}

void TForm1::ConnectHandlers()
{
    auto on = [this](QAbstractButton* button, void (TForm1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunGuarded([&] { (this->*handler)(); }); });
    };
    on(sButton1, &TForm1::sButton1Click);
    on(sButton2, &TForm1::sButton2Click);
    on(sSpeedButton1, &TForm1::sSpeedButton1Click);
    on(sButton15, &TForm1::sButton15Click);
    on(sButton3, &TForm1::sButton3Click);
    on(sButton17, &TForm1::sButton17Click);
    on(sButton14, &TForm1::sButton14Click);
    on(sButton13, &TForm1::sButton13Click);
    on(sButton18, &TForm1::sButton18Click);
    on(sButton5, &TForm1::sButton5Click);
    on(sButton6, &TForm1::sButton6Click);
    on(sButton16, &TForm1::sButton16Click);
    on(sButton10, &TForm1::sButton10Click);
    on(sButton9, &TForm1::sButton9Click);
    on(sButton11, &TForm1::sButton11Click);
    on(sButton12, &TForm1::sButton12Click);
    on(sButton8, &TForm1::sButton8Click);
    on(sButton7, &TForm1::sButton7Click);
    // The exclusive rights hold however a box gets ticked (by the user or by
    // a telephone-number reply).
    connect(sCheckBox1, &QCheckBox::toggled, this, [this] { sCheckBox1Click(); });
    connect(sCheckBox2, &QCheckBox::toggled, this, [this] { sCheckBox2Click(); });
    connect(sCheckBox3, &QCheckBox::toggled, this, [this] { sCheckBox3Click(); });
    connect(sCheckBox4, &QCheckBox::toggled, this, [this] { sCheckBox4Click(); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { StringGrid1SelectCell(row); });
}

// ------------------------------------------------------------ start, port

void TForm1::FormCreate()
{
    ClearFields();
    sComboBox1->clear();
    QStringList ports;
    try {
        ListSerialPorts(ports);
    } catch (const std::exception& e) {
        ReportException(e);
    }
    sComboBox1->addItems(ports);
    sComboBox1->setCurrentIndex(ports.isEmpty() ? -1 : 0);
    CreateStatusLamp();
    statusLamp->setVisible(true);
    ShowPortClosed();
    link_->SetInitialRequestCounter(0);
    sPanel14->hide();
    adding_ = false;
    selectedRow_ = 0;
    Shared().activeWindow = kMainWindow;
    Shared().decimalPoint = -1;
}

void TForm1::sButton1Click()
{
    link_->BComPort1->Close();
    ShowPortClosed();
    const QString port = sComboBox1->currentText().trimmed();
    if (port.isEmpty()) {
        Alerts::InputError(QStringLiteral("Не выбран порт"), this);
        return;
    }
    link_->BComPort1->SetPort(QFile::encodeName(port).toStdString());
    link_->BComPort1->Open();  // EComPort goes to the error box; the window stays closed
    if (link_->BComPort1->IsOpen())
        ShowPortOpen();
}

void TForm1::ShowPortClosed()
{
    statusLamp->SetColor(QColor(255, 0, 0));
    SetStatusText(QStringLiteral("Порт закрыт"));
}

void TForm1::ShowPortOpen()
{
    statusLamp->SetColor(QColor(0, 255, 0));
    SetStatusText(QStringLiteral("Порт открыт.  ") + sComboBox1->currentText() + QStringLiteral("  ") +
                  sComboBox2->currentText());
}

void TForm1::SetStatusText(const QString& text)
{
    statusPanel1->setText(QStringLiteral("  ") + text);
}

void TForm1::AddLogLine(const QString& text, const QColor& color)
{
    AppendLogLine(sRichEdit1, text, color);
}

void TForm1::ClearFields()
{
    sComboBox2->setCurrentIndex(-1);
    for (TsMaskEdit* edit : PhoneEdits())
        edit->clear();
    for (QCheckBox* box : {sCheckBox1, sCheckBox2, sCheckBox3, sCheckBox4})
        box->setChecked(false);
    phoneWriteIndex_ = 0;
    sRichEdit1->clear();
    sMaskEdit8->clear();
    sComboBox3->clear();
    sComboBox3->addItems(DeviceTypeNames());
    sComboBox3->setCurrentIndex(-1);
    sComboBox4->clear();
    sComboBox4->addItems(BusSpeedTexts());
    sComboBox4->setCurrentIndex(-1);
    for (int r = 1; r < kGridRows; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            SetCell(r, c, QString());
}

void TForm1::sButton2Click()
{
    Shared().activeWindow = kMainWindow;
    ClearFields();
    link_->SetInitialRequestCounter(0);
    SendNextInitialRequest();
}

// ---------------------------------------------------------- window buttons

void TForm1::sSpeedButton1Click()
{
    if (windows_.Form3)
        windows_.Form3->exec();
}

void TForm1::sButton15Click()
{
    if (windows_.Form4)
        windows_.Form4->exec();
}

void TForm1::sButton3Click()
{
    if (windows_.Form7)
        windows_.Form7->exec();
}

void TForm1::sButton17Click()
{
    if (windows_.Form5)
        windows_.Form5->exec();
}

void TForm1::sButton14Click()
{
    if (windows_.Form2)
        windows_.Form2->exec();
}

void TForm1::sButton13Click()
{
    if (!windows_.NaFTP)
        return;
    windows_.NaFTP->show();
    windows_.NaFTP->raise();
    windows_.NaFTP->activateWindow();
}

void TForm1::sButton18Click()
{
    if (windows_.Form6)
        windows_.Form6->exec();
}

// ------------------------------------------------- mode, numbers, clock

void TForm1::SetOperatingMode(int index)
{
    sComboBox2->setCurrentIndex(index >= 0 && index < sComboBox2->count() ? index : -1);
}

void TForm1::sButton5Click()
{
    Shared().activeWindow = kMainWindow;
    const int index = sComboBox2->currentIndex();
    if (index < 0) {
        Alerts::InputError(QStringLiteral("Не выбран режим"), this);
        return;
    }
    SendCommand("!RZSR" + std::to_string(index));
}

std::array<TsMaskEdit*, 5> TForm1::PhoneEdits() const
{
    return {sMaskEdit3, sMaskEdit4, sMaskEdit5, sMaskEdit6, sMaskEdit7};
}

void TForm1::sCheckBox1Click()
{
    if (sCheckBox1->isChecked())
        sCheckBox3->setChecked(false);
}

void TForm1::sCheckBox2Click()
{
    if (sCheckBox2->isChecked())
        sCheckBox4->setChecked(false);
}

void TForm1::sCheckBox3Click()
{
    if (sCheckBox3->isChecked())
        sCheckBox1->setChecked(false);
}

void TForm1::sCheckBox4Click()
{
    if (sCheckBox4->isChecked())
        sCheckBox2->setChecked(false);
}

void TForm1::sButton6Click()
{
    Shared().activeWindow = kMainWindow;
    const auto edits = PhoneEdits();
    std::array<std::string, kPhoneCount> numbers;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = ToWire(edits[i]->Text());
    // A number is either empty (the empty slot) or all ten digits; a partly
    // typed number stops the whole write.
    if (const int invalid = FirstInvalidPhone(numbers)) {
        Alerts::InputError(QStringLiteral("Номер телефона %1 должен содержать десять цифр").arg(invalid), this);
        return;
    }
    std::array<PhoneEntry, kPhoneCount> entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i].digits = numbers[i];
    entries[0].voice = sCheckBox1->isChecked();
    entries[0].alarm = sCheckBox2->isChecked();
    entries[1].voice = sCheckBox3->isChecked();
    entries[1].alarm = sCheckBox4->isChecked();
    phoneCommands_ = PhoneWriteCommands(entries);
    phoneWriteIndex_ = 0;
    SendNextPhone();
}

void TForm1::SendNextPhone()
{
    ++phoneWriteIndex_;
    if (phoneWriteIndex_ < 6) {
        // Nothing to send for a slot no write has prepared (an "F" reply
        // that no number write asked for).
        const std::string& command = phoneCommands_[static_cast<std::size_t>(phoneWriteIndex_ - 1)];
        if (!command.empty())
            SendCommand(command);
        return;
    }
    AddLog("Номера телефонов установлены", LogKind::MainConfirm);
    SendCommand("!RZSf");
}

void TForm1::ParsePhones(const std::string& frame)
{
    const PhoneLines lines = SplitPhoneReply(frame);
    const auto edits = PhoneEdits();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line that did not arrive leaves its number as it is.
        if (!lines[i])
            continue;
        const QString digits = FromWire(PhoneDigits(*lines[i]));
        // A line marked as the empty slot ("0" in front of its zeros) leaves
        // the edit empty, so that writing the numbers back keeps the slot
        // empty instead of setting the number 0000000000.
        edits[i]->SetText(lines[i]->starts_with('0') ? QString() : digits);
        const QString number = QString::number(i + 1);
        if (windows_.Form4)
            windows_.Form4->NumberLabels()[i]->setText(number + QStringLiteral(")  ") + digits);
        if (windows_.Form5)
            windows_.Form5->NumberLabels()[i]->setText(number + QStringLiteral(")  ") + digits);
        if (windows_.Form6)
            windows_.Form6->sRadioGroup1->SetItem(static_cast<int>(i), number + QStringLiteral(".  ") + digits);
    }
    if (lines[0]) {
        sCheckBox1->setChecked(PhoneVoiceRight(*lines[0]));
        sCheckBox2->setChecked(PhoneAlarmRight(*lines[0]));
    }
    if (lines[1]) {
        sCheckBox3->setChecked(PhoneVoiceRight(*lines[1]));
        sCheckBox4->setChecked(PhoneAlarmRight(*lines[1]));
    }
}

void TForm1::sButton16Click()
{
    SendCommand("!RZCD" + ClockText(false));
}

// ------------------------------------------------- attached-device table

QString TForm1::Cell(int row, int col) const
{
    const QTableWidgetItem* item = StringGrid1->item(row, col);
    return item ? item->text() : QString();
}

void TForm1::SetCell(int row, int col, const QString& text)
{
    QTableWidgetItem* item = StringGrid1->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        StringGrid1->setItem(row, col, item);
    }
    item->setText(text);
}

int TForm1::LastDeviceRow() const
{
    for (int r = kMaxDevices; r >= 1; --r)
        if (!Cell(r, 0).isEmpty())
            return r;
    return 0;
}

bool TForm1::IsDeviceRow(int row) const
{
    return row >= 1 && row <= LastDeviceRow();
}

void TForm1::StringGrid1SelectCell(int row)
{
    if (row >= 0)
        selectedRow_ = row;
}

void TForm1::sButton10Click()
{
    if (LastDeviceRow() >= kMaxDevices) {
        Alerts::InputError(QStringLiteral("Таблица заполнена: не более 32 устройств"), this);
        return;
    }
    sComboBox3->setCurrentIndex(-1);
    sComboBox4->setCurrentIndex(-1);
    sMaskEdit8->clear();
    sPanel14->show();
    sPanel14->raise();
    adding_ = true;
}

void TForm1::sButton9Click()
{
    // Only a device row can be edited: the header row and the empty rows
    // below the last device hold nothing to edit.
    if (!IsDeviceRow(selectedRow_)) {
        Alerts::InputError(QStringLiteral("Не выбрана строка для редактирования"), this);
        return;
    }
    adding_ = false;
    const int type = sComboBox3->findText(Cell(selectedRow_, 1), Qt::MatchExactly);
    if (type >= 0)
        sComboBox3->setCurrentIndex(type);
    const int speed = sComboBox4->findText(Cell(selectedRow_, 2), Qt::MatchExactly);
    if (speed >= 0)
        sComboBox4->setCurrentIndex(speed);
    sMaskEdit8->SetText(Cell(selectedRow_, 3));
    sPanel14->show();
    sPanel14->raise();
}

void TForm1::sButton11Click()
{
    if (sComboBox3->currentIndex() < 0) {
        Alerts::InputError(QStringLiteral("Вы не ввели тип прибора"), this);
        return;
    }
    if (sComboBox4->currentIndex() < 0) {
        Alerts::InputError(QStringLiteral("Вы не ввели скорость прибора"), this);
        return;
    }
    const QString number = sMaskEdit8->Text();
    if (number.size() != 3 || !IsDigits(ToWire(number))) {
        Alerts::InputError(QStringLiteral("В номере должно быть три цифры"), this);
        return;
    }
    int row = selectedRow_;
    if (adding_) {
        row = LastDeviceRow() + 1;
        if (row > kMaxDevices) {
            Alerts::InputError(QStringLiteral("Таблица заполнена: не более 32 устройств"), this);
            return;
        }
        SetCell(row, 0, QString::number(row));
        adding_ = false;
    } else if (!IsDeviceRow(row)) {
        Alerts::InputError(QStringLiteral("Не выбрана строка для редактирования"), this);
        return;
    }
    SetCell(row, 1, sComboBox3->currentText());
    SetCell(row, 2, sComboBox4->currentText());
    SetCell(row, 3, number);
    sPanel14->hide();
}

void TForm1::sButton12Click()
{
    sPanel14->hide();
}

void TForm1::sButton8Click()
{
    // The header row always stays; an empty row below the devices deletes nothing.
    if (!IsDeviceRow(selectedRow_)) {
        Alerts::InputError(QStringLiteral("Не выбрана строка для удаления"), this);
        return;
    }
    const int last = LastDeviceRow();
    for (int r = selectedRow_; r < last; ++r)
        for (int c = 1; c < kGridColumns; ++c)
            SetCell(r, c, Cell(r + 1, c));
    for (int c = 0; c < kGridColumns; ++c)
        SetCell(last, c, QString());
}

void TForm1::sButton7Click()
{
    Shared().activeWindow = kMainWindow;
    const int last = LastDeviceRow();
    if (last == 0) {
        Alerts::InputError(QStringLiteral("Нет данных для передачи"), this);
        return;
    }
    const QStringList types = DeviceTypeNames();
    const QStringList speeds = BusSpeedTexts();
    std::vector<DeviceRecord> records;
    for (int r = 1; r <= last; ++r) {
        const std::optional<char> type = CellToIndex(Cell(r, 1), types);
        if (!type) {
            Alerts::InputError(QStringLiteral("Вы не ввели тип прибора"), this);
            return;
        }
        const std::optional<char> speed = CellToIndex(Cell(r, 2), speeds);
        if (!speed) {
            Alerts::InputError(QStringLiteral("Вы не ввели скорость прибора"), this);
            return;
        }
        records.push_back(DeviceRecord{*type, ToWire(Cell(r, 3)), *speed});
    }
    SendCommand(DeviceTableWriteCommand(records));
}

void TForm1::ParseDeviceTable(const std::string& frame)
{
    const std::vector<DeviceRecord> records = ParseDeviceTableReply(frame);
    QListWidget* drainageList = windows_.Form5 ? windows_.Form5->sCheckListBox1 : nullptr;
    const bool drainageShowing = windows_.Form5 && windows_.Form5->isVisible();
    if (drainageList)
        drainageList->clear();
    const QStringList types = DeviceTypeNames();
    const QStringList speeds = BusSpeedTexts();
    int row = 0;
    for (const DeviceRecord& record : records) {
        ++row;
        const QString number = FromWire(record.number);
        SetCell(row, 0, QString::number(row));
        SetCell(row, 3, number);
        SetCell(row, 1, IndexCellText(record.type, DeviceTypeIndex(record.type), types));
        SetCell(row, 2, IndexCellText(record.speed, BusSpeedIndex(record.speed), speeds));
        if (drainageShowing && drainageList && record.type == '0') {
            auto* item = new QListWidgetItem(QStringLiteral("Кордак 3м № ") + number, drainageList);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    // Rows after the list are emptied: stale rows would be written back.
    for (int r = row + 1; r <= kMaxDevices; ++r)
        for (int c = 0; c < kGridColumns; ++c)
            SetCell(r, c, QString());
}

// ------------------------------------------------------- reply context

int TForm1::ActiveWindow() const
{
    return link_->Shared().activeWindow;
}

int TForm1::DecimalPoint() const
{
    return link_->Shared().decimalPoint;
}

void TForm1::AddLog(const std::string& text, LogKind kind)
{
    AddLogLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), LogColor(kind));
}

void TForm1::AddDeviceLog(const std::string& bytes, LogKind kind)
{
    AddLogLine(FromWire(bytes), LogColor(kind));
}

void TForm1::SendCommand(const std::string& text)
{
    link_->SendCommand(text);
}

void TForm1::SendNextInitialRequest()
{
    link_->SendNextInitialRequest();
}

void TForm1::ParseFtpBlock(const std::string& frame)
{
    if (windows_.NaFTP)
        windows_.NaFTP->ParseFtpBlock(frame);
}

void TForm1::ParseTransferModes(const std::string& frame)
{
    if (windows_.NaFTP)
        windows_.NaFTP->ParseTransferModes(frame);
}

void TForm1::ParseWaterBlock(const std::string& frame)
{
    if (windows_.Form4)
        windows_.Form4->ParseWaterBlock(frame);
}

void TForm1::ParseDrainageBlock(const std::string& frame)
{
    if (windows_.Form5)
        windows_.Form5->ParseDrainageBlock(frame);
}

void TForm1::ParseOptionsBlock(const std::string& frame)
{
    if (windows_.Form7)
        windows_.Form7->ParseOptionsBlock(frame);
}

void TForm1::ParseAllowedCommands(const std::string& frame)
{
    if (windows_.Form6)
        windows_.Form6->ParseAllowedCommands(frame);
}

void TForm1::ParseStatusReply(const std::string& frame)
{
    if (windows_.Form2)
        windows_.Form2->ParseStatusReply(frame);
}

void TForm1::ParseKeyReply(const std::string& frame)
{
    if (windows_.Form2)
        windows_.Form2->ParseKeyReply(frame);
}

void TForm1::ParseSensorChannelReply(const std::string& text)
{
    if (windows_.Form2)
        windows_.Form2->ParseSensorChannelReply(text);
}

void TForm1::ParseCalibrationReply(const std::string& text)
{
    if (windows_.Form2)
        windows_.Form2->ParseCalibrationReply(text);
}

}  // namespace rzk
