// The main window and its windows, offscreen, with the device on a
// pseudo-terminal: start-up, "Пуск", the log, ClearFields, the mode, the
// telephone numbers and the attached-device table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

#include <memory>

#include "protocol/clock.h"
#include "protocol/dispatch.h"
#include "serial/bcport.h"
#include "ui/controls/alerts.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/radio_group.h"
#include "ui/controls/status_lamp.h"
#include "ui/main/about_window.h"
#include "ui/main/device_end.h"
#include "ui/main/main_window.h"
#include "ui/main/rzk_link.h"
#include "ui/main/startup.h"
#include "ui/settings/allowed_commands_window.h"
#include "ui/settings/drainage_window.h"
#include "ui/settings/ftp_window.h"
#include "ui/settings/six_well_window.h"
#include "ui/settings/test_window.h"
#include "ui/settings/well_window.h"

namespace rzk::test {
namespace {

std::string FrameText(const std::string& body)
{
    std::string framed = AddChecksum("$" + body);
    framed.pop_back();
    return framed;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override { form.reset(CreateProgramWindows()); }

    template <typename T> T* Find(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* name) { QTest::mouseClick(Find<QAbstractButton>(name), Qt::LeftButton); }

    // Opens the port on the device's pseudo-terminal with "Пуск".
    void OpenPort()
    {
        ASSERT_TRUE(device.Ok());
        form->sComboBox1->setEditText(QString::fromStdString(device.Path()));
        Click("sButton1");
        ASSERT_TRUE(form->Link().BComPort1->IsOpen());
    }
    // The next line the program sent, without LF, checksum checked.
    std::string NextCommand()
    {
        std::string line = device.ReadLine();
        if (line.size() < 3 || line.back() != '\n')
            return "<nothing: " + line + ">";
        line.pop_back();
        if (!VerifyFrame(line))
            return "<bad checksum: " + line + ">";
        return line.substr(0, line.size() - 2);
    }
    // Nothing was sent before this point: the next command is the marker.
    void ExpectNothingSent()
    {
        form->SendCommand("!RZSMARK");
        EXPECT_EQ(NextCommand(), "!RZSMARK");
    }
    // Text and colour of each log line.
    QStringList LogLines() const
    {
        QStringList lines;
        const QTextDocument* doc = form->sRichEdit1->document();
        if (doc->isEmpty())
            return lines;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QColor color =
                b.begin() != b.end() ? b.begin().fragment().charFormat().foreground().color() : QColor();
            lines << color.name() + " " + b.text();
        }
        return lines;
    }
    QString Cell(int row, int col) const
    {
        const QTableWidgetItem* item = form->StringGrid1->item(row, col);
        return item ? item->text() : QString();
    }
    QStringList Row(int row) const { return {Cell(row, 0), Cell(row, 1), Cell(row, 2), Cell(row, 3)}; }
    void AddDevice(int type, int speed, const QString& number)
    {
        Click("sButton10");
        form->sComboBox3->setCurrentIndex(type);
        form->sComboBox4->setCurrentIndex(speed);
        form->sMaskEdit8->SetText(number);
        Click("sButton11");
    }
    void SelectRow(int row) { form->StringGrid1->setCurrentCell(row, 1); }

    AlertRecorder alerts;
    DeviceEnd device;
    std::unique_ptr<TForm1> form;
};

TEST_F(MainWindowTest, StartUpCreatesEveryWindowHidden)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ПрогРЗК 1.14"));
    EXPECT_EQ(form->size(), QSize(762, 563));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(form->font().pixelSize(), 13);

    const TForm1::Windows& w = form->AttachedWindows();
    const std::vector<std::pair<QWidget*, QString>> windows{
        {w.Form3, QStringLiteral("О программе")},
        {w.NaFTP, QStringLiteral("Параметры для работы с FTP")},
        {w.Form2, QStringLiteral("Тест РЗК65")},
        {w.Form4, QStringLiteral("Настройка управления скважинами")},
        {w.Form5, QStringLiteral("Настройка режима дренажа")},
        {w.Form6, QStringLiteral("Редактор разрешённых команд для номеров")},
        {w.Form7, QStringLiteral("Настройка управления 6 скважинами")},
    };
    QStringList order;
    for (QObject* child : form->children())
        if (auto* dialog = qobject_cast<QDialog*>(child))
            order << dialog->objectName();
    EXPECT_EQ(order, (QStringList{"Form3", "NaFTP", "Form2", "Form4", "Form5", "Form6", "Form7"}));
    for (const auto& [window, caption] : windows) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_TRUE(window->isHidden());
    }
    EXPECT_EQ(w.Form3->size(), QSize(520, 254));

    // Closed port, red lamp, empty fields.
    EXPECT_EQ(form->statusPanel1->text(), QStringLiteral("  Порт закрыт"));
    EXPECT_EQ(form->statusLamp->Color(), QColor(255, 0, 0));
    EXPECT_EQ(form->sComboBox2->currentIndex(), -1);
    EXPECT_EQ(form->sComboBox3->count(), 6);
    EXPECT_EQ(form->sComboBox3->currentIndex(), -1);
    EXPECT_EQ(form->sComboBox4->count(), 4);
    EXPECT_TRUE(form->sPanel14->isHidden());
    EXPECT_EQ(Row(0), (QStringList{" №", " Устройство", "  Скорость", "   Номер"}));
    EXPECT_EQ(form->StringGrid1->rowCount(), 33);
    EXPECT_EQ(form->Shared().activeWindow, 0);
    EXPECT_EQ(form->Shared().decimalPoint, -1);
}

TEST_F(MainWindowTest, StartWithoutPortOrWithAFailingPort)
{
    form->sComboBox1->setEditText(QString());
    Click("sButton1");
    ASSERT_EQ(alerts.All().size(), 1);
    EXPECT_EQ(alerts.All()[0].kind, AlertKind::InputError);
    EXPECT_EQ(alerts.Last(), QStringLiteral("Не выбран порт"));

    form->sComboBox1->setEditText(QStringLiteral("/nonexistent/ttyRZK"));
    Click("sButton1");
    ASSERT_EQ(alerts.All().size(), 2);
    EXPECT_EQ(alerts.All()[1].kind, AlertKind::Application);
    EXPECT_EQ(alerts.Last(), QStringLiteral("Попытка открыть несуществующий COM-порт"));
    EXPECT_FALSE(form->Link().BComPort1->IsOpen());
    EXPECT_EQ(form->statusLamp->Color(), QColor(255, 0, 0));
    EXPECT_EQ(form->statusPanel1->text(), QStringLiteral("  Порт закрыт"));
}

TEST_F(MainWindowTest, OpenPortShowsPortAndMode)
{
    form->SetOperatingMode(1);
    OpenPort();
    EXPECT_EQ(form->statusLamp->Color(), QColor(0, 255, 0));
    EXPECT_EQ(form->statusPanel1->text(),
              QStringLiteral("  Порт открыт.  ") + QString::fromStdString(device.Path()) + QStringLiteral("  авариях"));
    // "Пуск" again closes and reopens.
    Click("sButton1");
    EXPECT_TRUE(form->Link().BComPort1->IsOpen());
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(MainWindowTest, LogLinesInTheirColours)
{
    form->AddLog("Ошибка записи", LogKind::Error);
    form->AddLog("Конфигурация установлена", LogKind::MainConfirm);
    form->AddDeviceLog("\xC2\xE5\xF0\xF1\xE8\xFF", LogKind::Info);  // "Версия" in Windows-1251
    EXPECT_EQ(LogLines(), (QStringList{"#ff0000 Ошибка записи", "#008000 Конфигурация установлена", "#0000ff Версия"}));
}

TEST_F(MainWindowTest, ReadDataClearsFieldsAndRestartsTheReads)
{
    OpenPort();
    form->SetOperatingMode(0);
    form->sMaskEdit3->SetText(QStringLiteral("0123456789"));
    form->sCheckBox1->setChecked(true);
    form->sCheckBox4->setChecked(true);
    AddDevice(0, 2, QStringLiteral("012"));
    form->AddLog("строка", LogKind::Info);
    form->Shared().activeWindow = kDrainageWindow;
    form->Link().SetInitialRequestCounter(3);

    Click("sButton2");
    EXPECT_EQ(form->sComboBox2->currentIndex(), -1);
    EXPECT_EQ(form->sMaskEdit3->Text(), QString());
    EXPECT_FALSE(form->sCheckBox1->isChecked());
    EXPECT_FALSE(form->sCheckBox4->isChecked());
    EXPECT_EQ(form->LastDeviceRow(), 0);
    EXPECT_EQ(Row(1), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(form->sRichEdit1->document()->isEmpty());
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    EXPECT_EQ(NextCommand(), "!RZSV");
    EXPECT_EQ(form->Link().InitialRequestCounter(), 1);
}

TEST_F(MainWindowTest, OperatingModeFromRepliesAndItsWrite)
{
    OpenPort();
    form->Link().SetInitialRequestCounter(3);
    HandleReply(FrameText("RZSr1"), *form);
    EXPECT_EQ(form->sComboBox2->currentIndex(), 1);
    EXPECT_EQ(NextCommand(), "!RZSc");
    HandleReply(FrameText("RZSR0"), *form);
    EXPECT_EQ(form->sComboBox2->currentIndex(), 0);
    EXPECT_EQ(LogLines(), QStringList{"#008000 Режим работы установлен"});
    HandleReply(FrameText("RZSR7"), *form);  // beyond the list: none selected
    EXPECT_EQ(form->sComboBox2->currentIndex(), -1);

    form->Shared().activeWindow = kWellWindow;
    Click("sButton5");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Не выбран режим"));
    ExpectNothingSent();
    form->sComboBox2->setCurrentIndex(1);
    Click("sButton5");
    EXPECT_EQ(NextCommand(), "!RZSR1");
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
}

TEST_F(MainWindowTest, ClockButtonSendsDateAndTime)
{
    OpenPort();
    FixedClock clock({2011, 3, 7, 9, 5, 3});
    Click("sButton16");
    EXPECT_EQ(NextCommand(), "!RZCD110307090503");
}

TEST_F(MainWindowTest, RightsBoxesAreExclusivePerRight)
{
    form->sCheckBox1->setChecked(true);
    QTest::mouseClick(form->sCheckBox3, Qt::LeftButton);
    EXPECT_FALSE(form->sCheckBox1->isChecked());
    EXPECT_TRUE(form->sCheckBox3->isChecked());
    form->sCheckBox4->setChecked(true);
    QTest::mouseClick(form->sCheckBox2, Qt::LeftButton);
    EXPECT_FALSE(form->sCheckBox4->isChecked());
    EXPECT_TRUE(form->sCheckBox3->isChecked());           // the other right is not touched
    QTest::mouseClick(form->sCheckBox2, Qt::LeftButton);  // unticking changes nothing else
    EXPECT_FALSE(form->sCheckBox4->isChecked());
}

TEST_F(MainWindowTest, NumberWriteChainDrivenByReplies)
{
    OpenPort();
    form->sMaskEdit3->SetText(QStringLiteral("0123456789"));
    form->sCheckBox1->setChecked(true);
    form->sMaskEdit6->SetText(QStringLiteral("4951234567"));
    Click("sButton6");
    const std::vector<std::string> expected{
        "!RZSF18012345678910", "!RZSF20000000000000", "!RZSF300000000000",
        "!RZSF484951234567",   "!RZSF500000000000",   "!RZSf",
    };
    for (const std::string& command : expected) {
        EXPECT_EQ(NextCommand(), command);
        device.Reply("RZSF");
    }
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !LogLines().isEmpty(); }));
    EXPECT_EQ(LogLines(), QStringList{"#008000 Номера телефонов установлены"});
}

TEST_F(MainWindowTest, PartlyTypedNumberStopsTheWrite)
{
    OpenPort();
    struct Case {
        int slot;
        QString typed;
    };
    const std::vector<Case> cases{
        {1, QStringLiteral("012345678")},   // nine digits
        {2, QStringLiteral("012")},         // code only
        {3, QStringLiteral("012 456789")},  // a place left out inside
        {5, QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        alerts.Clear();
        std::array<TsMaskEdit*, 5> edits{form->sMaskEdit3, form->sMaskEdit4, form->sMaskEdit5, form->sMaskEdit6,
                                         form->sMaskEdit7};
        for (TsMaskEdit* edit : edits)
            edit->SetText(QStringLiteral("0123456789"));
        edits[static_cast<std::size_t>(c.slot - 1)]->SetText(c.typed);
        Click("sButton6");
        ASSERT_EQ(alerts.All().size(), 1);
        EXPECT_EQ(alerts.All()[0].kind, AlertKind::InputError);
        EXPECT_EQ(alerts.Last(), QStringLiteral("Номер телефона %1 должен содержать десять цифр").arg(c.slot));
        EXPECT_EQ(form->PhoneWriteIndex(), 0);
        ExpectNothingSent();
        // What the user typed stays.
        EXPECT_EQ(edits[static_cast<std::size_t>(c.slot - 1)]->Text(), c.typed);
    }
}

TEST_F(MainWindowTest, PhoneReplyFillsTheThreeWindows)
{
    const TForm1::Windows& w = form->AttachedWindows();
    form->ParsePhones(FrameText("RZSf8012345678911\r8987654321000\r80000000003\r00000000000\r84951112233\r"
                                "89999999999\r"));
    const QStringList digits{"0123456789", "9876543210", "0000000003", "0000000000", "4951112233"};
    const std::array<TsMaskEdit*, 5> edits{form->sMaskEdit3, form->sMaskEdit4, form->sMaskEdit5, form->sMaskEdit6,
                                           form->sMaskEdit7};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i + 1);
        // Line 4 is the empty slot: its edit stays empty.
        EXPECT_EQ(edits[static_cast<std::size_t>(i)]->Text(), i == 3 ? QString() : digits[i]);
        const QString n = QString::number(i + 1);
        EXPECT_EQ(w.Form4->NumberLabels()[static_cast<std::size_t>(i)]->text(), n + ")  " + digits[i]);
        EXPECT_EQ(w.Form5->NumberLabels()[static_cast<std::size_t>(i)]->text(), n + ")  " + digits[i]);
        EXPECT_EQ(w.Form6->sRadioGroup1->Item(i), n + ".  " + digits[i]);
    }
    EXPECT_TRUE(form->sCheckBox1->isChecked());
    EXPECT_TRUE(form->sCheckBox2->isChecked());
    EXPECT_FALSE(form->sCheckBox3->isChecked());
    EXPECT_FALSE(form->sCheckBox4->isChecked());
    EXPECT_EQ(w.Form4->sLabel11->objectName(), QStringLiteral("sLabel11"));

    // A short reply: line 2 cut short, lines 3-5 missing and left as they were.
    form->ParsePhones(FrameText("RZSf8011111111101\r8022\r"));
    EXPECT_EQ(form->sMaskEdit3->Text(), QStringLiteral("0111111111"));
    EXPECT_FALSE(form->sCheckBox1->isChecked());
    EXPECT_TRUE(form->sCheckBox2->isChecked());
    EXPECT_EQ(form->sMaskEdit4->Text(), QStringLiteral("022"));
    EXPECT_FALSE(form->sCheckBox3->isChecked());
    EXPECT_FALSE(form->sCheckBox4->isChecked());
    EXPECT_EQ(form->sMaskEdit5->Text(), digits[2]);
    EXPECT_EQ(w.Form6->sRadioGroup1->Item(4), "5.  " + digits[4]);
    // Nothing at all after the code letter.
    EXPECT_NO_THROW(form->ParsePhones("$RZSf"));
    EXPECT_NO_THROW(form->ParsePhones("$R"));
}

TEST_F(MainWindowTest, NumbersReadBackAreWrittenBackUnchanged)
{
    OpenPort();
    const std::array<std::string, 5> lines{"8012345678901", "0000000000000", "80000000003", "00000000000",
                                           "84951112233"};
    std::string body = "RZSf";
    for (const std::string& line : lines)
        body += line + "\r";
    form->ParsePhones(FrameText(body));
    Click("sButton6");
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(NextCommand(), "!RZSF" + std::to_string(slot) + lines[static_cast<std::size_t>(slot - 1)]);
        device.Reply("RZSF");
    }
    EXPECT_EQ(NextCommand(), "!RZSf");
}

TEST_F(MainWindowTest, TableEditorChecksAndTheWriteCommand)
{
    OpenPort();
    Click("sButton7");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Нет данных для передачи"));

    // OK refuses incomplete input and keeps the panel open.
    Click("sButton10");
    EXPECT_FALSE(form->sPanel14->isHidden());
    struct Case {
        int type, speed;
        QString number, message;
    };
    const std::vector<Case> refused{
        {-1, 2, "012", "Вы не ввели тип прибора"},
        {0, -1, "012", "Вы не ввели скорость прибора"},
        {0, 2, "12", "В номере должно быть три цифры"},
        {0, 2, "1 3", "В номере должно быть три цифры"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.message.toStdString());
        form->sComboBox3->setCurrentIndex(c.type);
        form->sComboBox4->setCurrentIndex(c.speed);
        form->sMaskEdit8->SetText(c.number);
        Click("sButton11");
        EXPECT_EQ(alerts.Last(), c.message);
        EXPECT_FALSE(form->sPanel14->isHidden());
        EXPECT_EQ(form->LastDeviceRow(), 0);
    }
    Click("sButton12");
    EXPECT_TRUE(form->sPanel14->isHidden());

    AddDevice(0, 2, "012");
    EXPECT_TRUE(form->sPanel14->isHidden());
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "012"}));
    AddDevice(5, 0, "200");
    EXPECT_EQ(Row(2), (QStringList{"2", "МЕРАН", "2400", "200"}));
    form->Shared().activeWindow = kSixWellWindow;
    Click("sButton7");
    EXPECT_EQ(NextCommand(), "!RZSC02"
                             "00122"
                             "52000");
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);

    // Edit row 1: the boxes show the row, OK overwrites columns 1-3.
    SelectRow(1);
    form->sComboBox3->setCurrentIndex(-1);
    Click("sButton9");
    EXPECT_EQ(form->sComboBox3->currentText(), QStringLiteral("Кордак 3М"));
    EXPECT_EQ(form->sComboBox4->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(form->sMaskEdit8->Text(), QStringLiteral("012"));
    form->sComboBox4->setCurrentIndex(3);
    form->sMaskEdit8->SetText("013");
    Click("sButton11");
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "19200", "013"}));
    EXPECT_EQ(form->LastDeviceRow(), 2);
}

TEST_F(MainWindowTest, EditAndDeleteNeedADeviceRow)
{
    struct Case {
        const char* button;
        int row;
        QString message;
    };
    const std::vector<Case> cases{
        {"sButton9", 0, "Не выбрана строка для редактирования"},
        {"sButton8", 0, "Не выбрана строка для удаления"},
        {"sButton9", 3, "Не выбрана строка для редактирования"},
        {"sButton8", 3, "Не выбрана строка для удаления"},
    };
    AddDevice(1, 1, "001");
    AddDevice(2, 1, "002");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button + std::to_string(c.row));
        SelectRow(c.row);
        Click(c.button);
        EXPECT_EQ(alerts.Last(), c.message);
        EXPECT_EQ(form->LastDeviceRow(), 2);
        EXPECT_EQ(Row(0), (QStringList{" №", " Устройство", "  Скорость", "   Номер"}));
    }
    // With an empty table the header row stays.
    form->ClearFields();
    SelectRow(1);
    Click("sButton8");
    EXPECT_EQ(Row(0), (QStringList{" №", " Устройство", "  Скорость", "   Номер"}));
}

TEST_F(MainWindowTest, DeleteMovesTheRowsBelowUp)
{
    AddDevice(0, 0, "001");
    AddDevice(1, 1, "002");
    AddDevice(2, 2, "003");
    AddDevice(3, 3, "004");
    SelectRow(2);
    Click("sButton8");
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "2400", "001"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "Кордак 4Э", "9600", "003"}));
    EXPECT_EQ(Row(3), (QStringList{"3", "КМРТ16", "19200", "004"}));
    EXPECT_EQ(Row(4), (QStringList{"", "", "", ""}));
    EXPECT_EQ(form->LastDeviceRow(), 3);
}

TEST_F(MainWindowTest, TableReplyFillsOnlyWhatIsThere)
{
    // Rows from an earlier, longer table.
    for (int i = 0; i < 4; ++i)
        AddDevice(1, 1, "00" + QString::number(i));

    struct Case {
        const char* name;
        std::string body;
        int rows;
    };
    const std::vector<Case> cases{
        {"count above the records",
         "RZSc05"
         "00122"
         "52000",
         2},
        {"record cut short",
         "RZSc02"
         "00122"
         "520",
         1},
        {"count above 32", "RZSc99" + std::string(40 * 5, '1'), 32},
        {"count 00 empties", "RZSc00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->ParseDeviceTable(FrameText(c.body));
        EXPECT_EQ(form->LastDeviceRow(), c.rows);
        for (int r = c.rows + 1; r <= 32; ++r)
            EXPECT_EQ(Row(r), (QStringList{"", "", "", ""})) << r;
    }
    form->ParseDeviceTable(FrameText("RZSc02"
                                     "00122"
                                     "52000"));
    EXPECT_EQ(Row(1), (QStringList{"1", "Кордак 3М", "9600", "012"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "МЕРАН", "2400", "200"}));

    // A count that is not a number changes nothing.
    EXPECT_THROW(form->ParseDeviceTable(FrameText("RZScX1"
                                                  "00122")),
                 std::exception);
    EXPECT_EQ(form->LastDeviceRow(), 2);
}

TEST_F(MainWindowTest, UnknownTypeAndSpeedAreShownAndWrittenBack)
{
    OpenPort();
    form->ParseDeviceTable(FrameText("RZSc02"
                                     "71239"
                                     "40012"));
    EXPECT_EQ(Row(1), (QStringList{"1", "7", "9", "123"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "ПЛЭ", "9600", "001"}));
    Click("sButton7");
    EXPECT_EQ(NextCommand(), "!RZSC02"
                             "71239"
                             "40012");
}

TEST_F(MainWindowTest, ThirtyThirdDeviceIsRefused)
{
    form->ParseDeviceTable(FrameText("RZSc32" + std::string(32 * 5, '0')));
    ASSERT_EQ(form->LastDeviceRow(), 32);
    Click("sButton10");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Таблица заполнена: не более 32 устройств"));
    EXPECT_TRUE(form->sPanel14->isHidden());
    EXPECT_EQ(form->StringGrid1->rowCount(), 33);

    // A table that fills up while the panel is open for adding.
    form->ParseDeviceTable(FrameText("RZSc00"));
    Click("sButton10");
    form->ParseDeviceTable(FrameText("RZSc32" + std::string(32 * 5, '0')));
    form->sComboBox3->setCurrentIndex(0);
    form->sComboBox4->setCurrentIndex(0);
    form->sMaskEdit8->SetText("123");
    Click("sButton11");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Таблица заполнена: не более 32 устройств"));
    EXPECT_EQ(form->StringGrid1->rowCount(), 33);
    EXPECT_EQ(Cell(32, 3), QStringLiteral("000"));
}

TEST_F(MainWindowTest, DrainageListOnlyWhileTheWindowShows)
{
    OpenPort();
    TForm5* drainage = form->AttachedWindows().Form5;
    const std::string table = FrameText("RZSc03"
                                        "00122"
                                        "52000"
                                        "03450");

    form->ParseDeviceTable(table);
    EXPECT_EQ(drainage->sCheckListBox1->count(), 0);

    form->Shared().activeWindow = kDrainageWindow;
    drainage->show();
    // Shown: the telephone numbers are read for the main window.
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    EXPECT_EQ(NextCommand(), "!RZSf");
    form->ParseDeviceTable(table);
    ASSERT_EQ(drainage->sCheckListBox1->count(), 2);
    EXPECT_EQ(drainage->sCheckListBox1->item(0)->text(), QStringLiteral("Кордак 3м № 012"));
    EXPECT_EQ(drainage->sCheckListBox1->item(1)->text(), QStringLiteral("Кордак 3м № 345"));
    EXPECT_EQ(drainage->sCheckListBox1->item(0)->checkState(), Qt::Unchecked);

    form->ParseDeviceTable(FrameText("RZSc00"));
    EXPECT_EQ(drainage->sCheckListBox1->count(), 0);
    drainage->hide();
}

TEST_F(MainWindowTest, SettingsWindowsClaimTheSharedRepliesWhenShown)
{
    OpenPort();
    const TForm1::Windows& w = form->AttachedWindows();
    form->Shared().activeWindow = kFtpWindow;
    w.Form4->show();
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    EXPECT_EQ(NextCommand(), "!RZSf");
    w.Form4->hide();

    w.Form7->show();
    EXPECT_EQ(form->Shared().activeWindow, kSixWellWindow);
    w.Form7->hide();

    form->Shared().activeWindow = kWellWindow;
    w.NaFTP->show();  // sends nothing and changes nothing
    EXPECT_EQ(form->Shared().activeWindow, kWellWindow);
    ExpectNothingSent();
    w.NaFTP->hide();
}

TEST_F(MainWindowTest, WindowButtonsOpenTheirWindows)
{
    const TForm1::Windows& w = form->AttachedWindows();
    const std::vector<std::pair<const char*, QDialog*>> modal{
        {"sSpeedButton1", w.Form3}, {"sButton15", w.Form4}, {"sButton3", w.Form7},
        {"sButton17", w.Form5},     {"sButton14", w.Form2}, {"sButton18", w.Form6},
    };
    for (const auto& [button, window] : modal) {
        SCOPED_TRACE(button);
        QWidget* seen = nullptr;
        QTimer::singleShot(0, [&seen, window = window] {
            seen = QApplication::activeModalWidget();
            window->reject();
        });
        Click(button);
        EXPECT_EQ(seen, window);
        EXPECT_TRUE(window->isHidden());
    }
    Click("sButton13");
    EXPECT_TRUE(w.NaFTP->isVisible());
    EXPECT_FALSE(w.NaFTP->isModal());
    w.NaFTP->hide();
    EXPECT_TRUE(alerts.All().isEmpty());
}

}  // namespace
}  // namespace rzk::test
