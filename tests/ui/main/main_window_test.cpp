// The main window: start-up, "Пуск" and the port box, the log, "Прочитать
// данные", the operating mode, the clock, the window buttons and the
// toolkit's own texts in Russian.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>

#include "link_probe.h"
#include "main_window_fixture.h"
#include "protocol/clock.h"
#include "ui/main/about_window.h"
#include "ui/main/port_panel.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/ftp/ftp_window.h"
#include "ui/settings/rzk65/test_window.h"
#include "ui/settings/six_wells/six_well_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::test {
namespace {

// Checks that the window has a fixed size and font, and that no dialog exists at start.
// EveryWindow then creates the dialogs as children, in the order of the Windows fields, each with
// its caption and still hidden.
TEST_F(MainWindowTest, StartUpCreatesTheMainWindowAndTheOthersHiddenWhenFirstUsed)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ПрогРЗК 1.14"));
    EXPECT_EQ(form->size(), QSize(762, 563));
    // Equal minimum and maximum sizes keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form->font().family(), QStringLiteral("Verdana"));
    EXPECT_EQ(form->font().pixelSize(), 13);

    // Start-up builds the main window alone.
    EXPECT_TRUE(form->findChildren<QDialog*>().isEmpty());
    const Windows w = EveryWindow();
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
    // children() keeps the order children were added in. Listing the dialogs' object names
    // therefore shows the order EveryWindow made them in.
    for (QObject* child : form->children())
        if (auto* dialog = qobject_cast<QDialog*>(child))
            order << dialog->objectName();
    EXPECT_EQ(order, (QStringList{"Form3", "NaFTP", "Form2", "Form4", "Form5", "Form6", "Form7"}));
    for (const auto& [window, caption] : windows) {
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), caption);
        // Each window has been made but not shown.
        EXPECT_TRUE(window->isHidden());
    }
    EXPECT_EQ(w.Form3->size(), QSize(520, 254));

    // Closed port, red lamp, empty fields.
    EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
    EXPECT_EQ(LampColor(), QColor(255, 0, 0));
    // An index of -1 means no item is selected.
    EXPECT_EQ(Combo("sComboBox2")->currentIndex(), -1);
    EXPECT_EQ(Combo("sComboBox3")->count(), 6);
    EXPECT_EQ(Combo("sComboBox3")->currentIndex(), -1);
    EXPECT_EQ(Combo("sComboBox4")->count(), 4);
    EXPECT_TRUE(Find("sPanel14")->isHidden());
    EXPECT_EQ(HeaderRow(), (QStringList{" №", " Устройство", "  Скорость", "   Номер"}));
    EXPECT_EQ(Grid()->rowCount(), 32);
    // These are the shared state's starting values: no active window, and a decimal point that has
    // not been asked yet.
    EXPECT_EQ(form->Shared().activeWindow, 0);
    EXPECT_EQ(form->Shared().decimalPoint, -1);
}

// Each window is made by its first opening, attached to the router then: the
// replies meant for it reach it from that moment on.
TEST_F(MainWindowTest, AWindowIsMadeByItsButtonAndThenTakesItsReplies)
{
    const std::string read = "RZCf<ftp><host>10.0.0.1\r</ftp>";
    // activeWindow picks which window's handler gets a shared reply. Here it names a window that
    // does not exist yet.
    form->Shared().activeWindow = kFtpWindow;
    Reply(read);  // no FTP window yet: the reply passes unapplied
    ASSERT_EQ(form->findChild<TNaFTP*>(), nullptr);

    Click("sButton13");
    auto* ftp = form->findChild<TNaFTP*>();
    ASSERT_NE(ftp, nullptr);
    EXPECT_TRUE(ftp->isVisible());
    // Ftp() returns the window the button made rather than making a second one, and no other
    // dialog was created.
    EXPECT_EQ(&program->Ftp(), ftp);  // made once
    EXPECT_EQ(form->findChildren<QDialog*>().size(), 1);
    auto* host = ftp->findChild<QLineEdit*>("sEdit3");
    EXPECT_EQ(host->text(), QString());

    // It is set again before the reply, so routing does not depend on anything the click left in
    // it.
    form->Shared().activeWindow = kFtpWindow;
    Reply(read);
    EXPECT_EQ(host->text(), QStringLiteral("10.0.0.1"));
    ftp->hide();
}

TEST_F(MainWindowTest, StartWithoutPortOrWithAFailingPort)
{
    // An empty port name gives an input-error alert and no attempt to open.
    Combo("sComboBox1")->setEditText(QString());
    Click("sButton1");
    ASSERT_EQ(alerts.All().size(), 1);
    EXPECT_EQ(alerts.All()[0].kind, AlertKind::InputError);
    EXPECT_EQ(alerts.Last(), QStringLiteral("Не выбран порт"));

    // A path that does not exist gives an application alert, and the link, lamp and status all
    // stay closed.
    Combo("sComboBox1")->setEditText(QStringLiteral("/nonexistent/ttyRZK"));
    Click("sButton1");
    ASSERT_EQ(alerts.All().size(), 2);
    EXPECT_EQ(alerts.All()[1].kind, AlertKind::Application);
    EXPECT_EQ(alerts.Last(), QStringLiteral("Попытка открыть несуществующий COM-порт"));
    EXPECT_FALSE(form->Link().IsOpen());
    EXPECT_EQ(form->Link().State(), LinkState::Closed);
    EXPECT_EQ(LampColor(), QColor(255, 0, 0));
    EXPECT_EQ(StatusText(), QStringLiteral("  Порт закрыт"));
}

TEST_F(MainWindowTest, OpenPortShowsPortAndMode)
{
    // A mode reply that arrives before the port opens is still applied. Index 1 is why the status
    // line ends with "авариях".
    Reply("RZSR1");
    OpenPort();
    EXPECT_EQ(LampColor(), QColor(0, 255, 0));
    EXPECT_EQ(form->Link().State(), LinkState::Idle);
    EXPECT_EQ(StatusText(),
              QStringLiteral("  Порт открыт.  ") + QString::fromStdString(device.Path()) + QStringLiteral("  авариях"));
    // "Пуск" again closes and reopens.
    Click("sButton1");
    EXPECT_TRUE(form->Link().IsOpen());
    // Reopening raises no alert.
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(MainWindowTest, PortListIsReadAgainWhenTheBoxOpens)
{
    auto* box = Find<TPortComboBox>("sComboBox1");
    QStringList machine{"ttyS0"};
    // The lambda captures machine by reference, so each later change to it is what the next port
    // scan finds.
    box->ListPorts = [&machine] { return machine; };

    // A port plugged in after start appears; the chosen port stays chosen.
    box->RefreshPorts();
    box->setCurrentIndex(0);
    machine = {"ttyS0", "ttyUSB0"};
    // Opening the popup scans the ports again. Closing it makes the next showPopup a fresh
    // opening, not a popup that is already open.
    box->showPopup();
    box->hidePopup();
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1), QStringLiteral("ttyUSB0"));
    // The selection is kept by its text even though the list was rebuilt.
    EXPECT_EQ(box->currentText(), QStringLiteral("ttyS0"));

    // A typed path stays as typed, even when the list no longer has it.
    box->setEditText(QStringLiteral("/dev/serial/by-id/usb-adapter-port0"));
    machine = {"ttyUSB1"};
    box->showPopup();
    box->hidePopup();
    // The list now holds only the newly scanned port, but the typed path in the edit field is left
    // alone.
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), QStringLiteral("/dev/serial/by-id/usb-adapter-port0"));
    // Too long for the box: the hint shows it whole.
    EXPECT_TRUE(box->toolTip().contains(QStringLiteral("/dev/serial/by-id/usb-adapter-port0")));
    box->setEditText(QStringLiteral("ttyS0"));
    // A name that fits brings back the plain caption as the hint.
    EXPECT_EQ(box->toolTip(), QStringLiteral("Выбрать порт"));
}

TEST_F(MainWindowTest, ModeBoxShowsTheLongestModeWhole)
{
    auto* box = Combo("sComboBox2");
    auto* label = Find<QLabel>("sLabel2");
    // The closed box has room for its longest item, the label for its words,
    // and neither runs into the button.
    QComboBox same;
    // A second box with the same font and items gives the width needed to show the longest item in
    // full.
    same.setFont(box->font());
    for (int i = 0; i < box->count(); ++i)
        same.addItem(box->itemText(i));
    EXPECT_GE(box->width(), same.minimumSizeHint().width());
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(QStringLiteral("Передача")));
    // geometry().right() is the last pixel inside the widget. So "less or equal" means the label
    // and box do not overlap, and "less than" leaves at least one pixel before the button.
    EXPECT_LE(label->geometry().right(), box->geometry().left());
    EXPECT_LT(box->geometry().right(), ButtonNamed("sButton5")->geometry().left());
    EXPECT_EQ(label->text(), QStringLiteral("Передача при"));
}

TEST_F(MainWindowTest, LogLinesInTheirColours)
{
    // Colour follows the kind: Error is red, MainConfirm is green and Info is blue.
    form->AddLog("Ошибка записи", LogKind::Error);
    form->AddLog("Конфигурация установлена", LogKind::MainConfirm);
    form->AddDeviceLog("\xC2\xE5\xF0\xF1\xE8\xFF", LogKind::Info);  // "Версия" in Windows-1251
    EXPECT_EQ(LogLines(), (QStringList{"#ff0000 Ошибка записи", "#008000 Конфигурация установлена", "#0000ff Версия"}));
}

TEST_F(MainWindowTest, ReadDataClearsFieldsAndRestartsTheReads)
{
    // Before the button: the port is open, a mode is set, fields are filled, a device row and a
    // log line exist, another window is active, and the request counter is 3.
    OpenPort();
    Reply("RZSR0");
    Edit("sMaskEdit3")->SetText(QStringLiteral("0123456789"));
    Box("sCheckBox1")->setChecked(true);
    Box("sCheckBox4")->setChecked(true);
    AddDevice(0, 2, QStringLiteral("012"));
    form->AddLog("строка", LogKind::Info);
    form->Shared().activeWindow = kDrainageWindow;
    form->Link().SetInitialRequestCounter(3);

    Click("sButton2");
    EXPECT_EQ(Combo("sComboBox2")->currentIndex(), -1);
    EXPECT_EQ(Edit("sMaskEdit3")->Text(), QString());
    EXPECT_FALSE(Box("sCheckBox1")->isChecked());
    EXPECT_FALSE(Box("sCheckBox4")->isChecked());
    EXPECT_EQ(LastDeviceRow(), 0);
    EXPECT_EQ(Row(1), (QStringList{"", "", "", ""}));
    EXPECT_TRUE(Find<QTextEdit>("sRichEdit1")->document()->isEmpty());
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    // The reads start again from !RZSV, and the request counter goes back to 1.
    EXPECT_EQ(NextCommand(), "!RZSV");
    EXPECT_EQ(form->Link().InitialRequestCounter(), 1);
    // Nothing the user had typed is left marked as changed.
    EXPECT_FALSE(Changed(Edit("sMaskEdit3")));
    EXPECT_FALSE(RowChanged(1));
}

TEST_F(MainWindowTest, OperatingModeFromRepliesAndItsWrite)
{
    OpenPort();
    form->Link().SetInitialRequestCounter(3);
    auto* box = Combo("sComboBox2");
    // A lower-case "r" is a read reply: it sets the index, and the next request, !RZSc, follows.
    Reply("RZSr1");
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(NextCommand(), "!RZSc");
    // An upper-case "R" confirms a write: it sets the index and logs a green confirmation line.
    Reply("RZSR0");
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(LogLines(), QStringList{"#008000 Режим работы установлен"});
    Reply("RZSR7");  // beyond the list: none selected
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_FALSE(Changed(box));

    form->Shared().activeWindow = kWellWindow;
    // Writing with no mode selected gives an alert and sends nothing.
    Click("sButton5");
    EXPECT_EQ(alerts.Last(), QStringLiteral("Не выбран режим"));
    ExpectNothingSent();

    // A mode chosen and not written is kept by a read, and marked.
    box->setCurrentIndex(1);
    EXPECT_TRUE(Changed(box));
    Reply("RZSr0");
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(NextCommand(), "!RZSc");
    // Written and confirmed: the device's mode, no longer marked.
    Click("sButton5");
    EXPECT_EQ(NextCommand(), "!RZSR1");
    // The write takes the shared replies back to the main window, so that window handles the
    // confirmation.
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    Reply("RZSR1");
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_FALSE(Changed(box));
}

TEST_F(MainWindowTest, ClockButtonSendsDateAndTime)
{
    OpenPort();
    // The command carries two digits each for year, month, day, hour, minute and second.
    // 2011-03-07 09:05:03 becomes 110307090503.
    FixedClock clock({2011, 3, 7, 9, 5, 3});
    Click("sButton16");
    EXPECT_EQ(NextCommand(), "!RZCD110307090503");
}

TEST_F(MainWindowTest, SettingsWindowsClaimTheSharedRepliesWhenShown)
{
    OpenPort();
    const Windows w = EveryWindow();
    form->Shared().activeWindow = kFtpWindow;
    // Showing the wells window sets the main window as active and sends the numbers request !RZSf,
    // whatever window was active before.
    w.Form4->show();
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    EXPECT_EQ(NextCommand(), "!RZSf");
    w.Form4->hide();
    // Forcing the answer timeout ends the pending exchange, so the link is free for the next
    // window's request.
    LinkProbe::AnswerTimerTimer(form->Link());  // the device never answered

    w.Form7->show();
    // The six-wells window takes the replies for itself.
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
    const Windows w = EveryWindow();
    const std::vector<std::pair<const char*, QDialog*>> modal{
        {"sSpeedButton1", w.Form3}, {"sButton15", w.Form4}, {"sButton3", w.Form7},
        {"sButton17", w.Form5},     {"sButton14", w.Form2}, {"sButton18", w.Form6},
    };
    for (const auto& [button, window] : modal) {
        SCOPED_TRACE(button);
        QWidget* seen = nullptr;
        // A zero timer runs inside the modal loop the click starts. It records which widget is
        // modal, then rejects it so the loop ends and Click returns. window is captured by copy
        // because a structured binding cannot be captured by name before C++20.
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
    // The FTP window opens without blocking the main window.
    EXPECT_FALSE(w.NaFTP->isModal());
    w.NaFTP->hide();
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(MainWindowTest, TheToolkitSpeaksRussian)
{
    // The test needs the translation to be installed; without it the later checks would fail for
    // the wrong reason.
    ASSERT_TRUE(InstallQtTranslation()) << "Qt's Russian translation is not installed";
    // The texts of message-box buttons and of the edit menus.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), QStringLiteral("&Копировать"));
}

}  // namespace
}  // namespace rzk::test
