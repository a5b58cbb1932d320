// The allowed-commands editor (TForm6) with the program's windows as start-up
// creates them and a device on a pseudo-terminal: its layout, the read of a
// number's list, the reply lines that gather in the list, a line taken for
// editing and the write of the edit.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "ui/controls/radio_group.h"
#include "ui/main/main_window_fixture.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"

namespace rzk::test {
namespace {

const QString kNoNumber = QStringLiteral("Не выбран номер телефона");
const QString kNoCommand = QStringLiteral("Не указана команда для отправки");

class AllowedCommandsWindowTest : public MainWindowTest {
public:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        form6 = &program->AllowedCommands();
        ASSERT_NE(form6, nullptr);
    }

    // A control of the editor (the main window has controls of the same names).
    template <typename T = QWidget> T* In(const char* name) const
    {
        T* w = form6->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TsRadioGroup* Numbers() const { return In<TsRadioGroup>("sRadioGroup1"); }
    QListWidget* List() const { return In<QListWidget>("sListBox1"); }
    QLineEdit* CommandEdit() const { return In<QLineEdit>("sEdit1"); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }

    // Shown, then the port opened: the window's requests reach the device
    // (the telephone refresh of the showing went nowhere).
    void ShowOpen()
    {
        form6->show();
        OpenPort();
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i)
            lines << List()->item(i)->text();
        return lines;
    }

    // A double-click on a listed line, as the user makes it.
    void DoubleClickLine(int row)
    {
        QListWidgetItem* item = List()->item(row);
        ASSERT_NE(item, nullptr);
        const QPoint at = List()->visualItemRect(item).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    // "Установить" stops with the message and sends nothing.
    void ExpectWriteStopped()
    {
        alerts.Clear();
        Press("sButton2");
        ExpectNothingSent();
        ASSERT_EQ(alerts.All().size(), 1) << alerts.Texts().join(" | ").toStdString();
        EXPECT_EQ(alerts.All().front().kind, AlertKind::InputError);
        EXPECT_EQ(alerts.Last(), kNoCommand);
    }

    TForm6* form6 = nullptr;
};

TEST_F(AllowedCommandsWindowTest, LayoutFromTopToBottomWithItsCaptions)
{
    EXPECT_EQ(form6->windowTitle(), QStringLiteral("Редактор разрешённых команд для номеров"));
    EXPECT_EQ(form6->minimumSize(), form6->maximumSize());  // fixed size
    EXPECT_EQ(Numbers()->title(), QStringLiteral("Номера телефонов"));
    EXPECT_EQ(Numbers()->Columns(), 5);
    EXPECT_EQ(Numbers()->Items(),
              (QStringList{"1. 0000000000", "2. 0000000000", "3. 0000000000", "4. 0000000000", "5. 0000000000"}));
    EXPECT_EQ(Numbers()->ItemIndex(), 0);
    EXPECT_EQ(In<QPushButton>("sButton1")->text(), QStringLiteral("Прочитать"));
    EXPECT_EQ(In<QPushButton>("sButton2")->text(), QStringLiteral("Установить"));
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(CommandEdit()->text().isEmpty());

    // The number choice, the list and the edit one under another across the
    // window, the buttons below them; all inside the window.
    const int width = form6->width();
    int lastBottom = -1;
    for (const char* name : {"sRadioGroup1", "sListBox1", "sEdit1", "sButton1"}) {
        const QRect r = In(name)->geometry();
        EXPECT_GT(r.top(), lastBottom) << name;
        lastBottom = r.bottom();
        if (name != std::string("sButton1")) {
            EXPECT_GT(r.width(), width * 9 / 10) << name;
        }
    }
    EXPECT_EQ(In("sButton2")->geometry().top(), In("sButton1")->geometry().top());
    EXPECT_GT(In("sButton2")->geometry().left(), In("sButton1")->geometry().right());
    for (const QWidget* w : form6->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(form6->rect().contains(w->geometry())) << w->objectName().toStdString();
}

TEST_F(AllowedCommandsWindowTest, ReadAsksForTheChosenNumberAndKeepsTheActiveWindow)
{
    ShowOpen();

    for (int index : {2, 0, 4}) {
        form->Shared().activeWindow = kDrainageWindow;
        QTest::mouseClick(Numbers()->Button(index), Qt::LeftButton);
        ASSERT_EQ(Numbers()->ItemIndex(), index);
        Press("sButton1");
        EXPECT_EQ(NextCommand(), "!RZCu" + std::to_string(index + 1));
        EXPECT_EQ(form->Shared().activeWindow, kDrainageWindow);
        // The buttons wait for the answer; it is routed here whatever the
        // active window.
        EXPECT_FALSE(In<QPushButton>("sButton1")->isEnabled());
        EXPECT_FALSE(In<QPushButton>("sButton2")->isEnabled());
        device.Reply("RZCu" + std::to_string(index + 1) + "STATUS");
        ASSERT_TRUE(DeviceEnd::WaitFor([&] { return In<QPushButton>("sButton1")->isEnabled(); }));
        EXPECT_TRUE(In<QPushButton>("sButton2")->isEnabled());
        EXPECT_EQ(Lines().last(), "$RZCu" + QString::number(index + 1) + "STATUS");
    }

    // No number chosen: the message, nothing sent.
    Numbers()->SetItemIndex(-1);
    Press("sButton1");
    ExpectNothingSent();
    EXPECT_EQ(alerts.Texts(), QStringList{kNoNumber});
    EXPECT_EQ(alerts.All().front().kind, AlertKind::InputError);

    // Shown again: the telephone refresh, whose reply renames the numbers.
    form6->hide();
    form6->show();
    EXPECT_EQ(NextCommand(), "!RZSf");
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    Reply("RZSf8912345678910\r8998765432101\r89031234567\r00000000000\r00000000000\r");
    EXPECT_EQ(Numbers()->Item(1), QStringLiteral("2.  9987654321"));
}

TEST_F(AllowedCommandsWindowTest, ReplyLinesGatherInArrivalOrderAcrossShowings)
{
    form6->show();
    Reply("RZCu1START;STOP");
    Reply("RZCu1START;STOP");                // the same number read twice: two lines
    HandleReply("$RZC", program->Router());  // too short for a line
    form6->hide();
    form6->show();
    Reply("RZCU2STATUS");
    EXPECT_EQ(Lines(), (QStringList{"$RZCu1START;STOP", "$RZCu1START;STOP", "$RZCU2STATUS"}));
    // A write answer is logged as well.
    EXPECT_TRUE(LogLines().last().endsWith(QStringLiteral("Список разрешённых команд для номеров учтановлен")));

    // Text of the device in Windows-1251 is shown as it reads.
    Reply("RZCu3\xD1\xD2\xCE\xCF");
    EXPECT_EQ(Lines().last(), QStringLiteral("$RZCu3СТОП"));
}

TEST_F(AllowedCommandsWindowTest, DoubleClickedLineBecomesTheWriteCommand)
{
    form6->show();
    Reply("RZCu1START;STOP");
    Reply("RZCU2STATUS");
    Reply("RZCu4\xD1\xD2\xCE\xCF");

    const std::pair<int, QString> cases[] = {
        {0, "!RZCU1START;STOP"},
        {1, "!RZCU2STATUS"},
        {2, QStringLiteral("!RZCU4СТОП")},
    };
    for (const auto& [row, command] : cases) {
        CommandEdit()->setText(QStringLiteral("typed"));
        DoubleClickLine(row);
        EXPECT_EQ(CommandEdit()->text(), command) << row;
    }

    // No line selected: the edit keeps its text.
    List()->clearSelection();
    List()->setCurrentItem(nullptr);
    CommandEdit()->setText(QStringLiteral("typed"));
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, QPoint(5, List()->viewport()->height() - 5));
    EXPECT_EQ(CommandEdit()->text(), QStringLiteral("typed"));
}

TEST_F(AllowedCommandsWindowTest, WriteSendsTheEditAsItStands)
{
    ShowOpen();

    const std::pair<QString, std::string> cases[] = {
        {"!RZCU1START;STOP", "!RZCU1START;STOP"},
        {"!RZCU2 ", "!RZCU2 "},                                    // not trimmed
        {"!RZCU5", "!RZCU5"},                                      // an empty list
        {QStringLiteral("!RZCU3СТОП"), "!RZCU3\xD1\xD2\xCE\xCF"},  // Windows-1251 on the wire
    };
    for (const auto& [text, sent] : cases) {
        CommandEdit()->setText(text);
        Press("sButton2");
        EXPECT_EQ(NextCommand(), sent);
        EXPECT_FALSE(In<QPushButton>("sButton2")->isEnabled());
        device.Reply("RZCZ");
        ASSERT_TRUE(DeviceEnd::WaitFor([&] { return In<QPushButton>("sButton2")->isEnabled(); }));
    }
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(AllowedCommandsWindowTest, WriteSendsOnlyAListThatTheDeviceReadsAsAList)
{
    ShowOpen();

    const QString noList = QStringLiteral("Команда должна начинаться с «!RZCU» и номера телефона от 1 до 5");
    const std::pair<QString, QString> cases[] = {
        {"anything", noList},
        {" !RZCU2", noList},
        {"!RZCU6STATUS", noList},
        {"!RZSR5", noList},
        // A second command in the list would reach the device as well.
        {"!RZCU1j!RZSR5", QStringLiteral("Список команд номера 1: содержит «!»")},
        {"!RZCU2<ftp>", QStringLiteral("Список команд номера 2: содержит «<»")},
        {"!RZCU3$RZCu3", QStringLiteral("Список команд номера 3: содержит «$»")},
        {"!RZCU4at+gmm", QStringLiteral("Список команд номера 4: содержит «at+gmm»: РЗК примет его за начало связи")},
    };
    for (const auto& [text, message] : cases) {
        alerts.Clear();
        CommandEdit()->setText(text);
        Press("sButton2");
        ExpectNothingSent();
        EXPECT_EQ(alerts.Texts(), QStringList{message}) << text.toStdString();
        EXPECT_EQ(CommandEdit()->text(), text);
    }
}

TEST_F(AllowedCommandsWindowTest, EmptyEditSendsNothing)
{
    ShowOpen();

    for (const QString& text : {QString(), QStringLiteral("   "), QStringLiteral("\t")}) {
        CommandEdit()->setText(text);
        ExpectWriteStopped();
        EXPECT_EQ(CommandEdit()->text(), text);  // the edit keeps what was typed
    }
}

TEST_F(AllowedCommandsWindowTest, LineBreaksNeverEnterTheEdit)
{
    ShowOpen();

    // Pasted in the middle of the text: removed, the cursor behind the paste.
    CommandEdit()->setText(QStringLiteral("!RZCU1STATUS"));
    CommandEdit()->setFocus();
    CommandEdit()->setCursorPosition(6);
    QApplication::clipboard()->setText(QStringLiteral("START;\r\nSTOP;\n"));
    CommandEdit()->paste();
    EXPECT_EQ(CommandEdit()->text(), QStringLiteral("!RZCU1START;STOP;STATUS"));
    EXPECT_EQ(CommandEdit()->cursorPosition(), 17);
    Press("sButton2");
    EXPECT_EQ(NextCommand(), "!RZCU1START;STOP;STATUS");
    device.Reply("RZCU1START;STOP;STATUS");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return form->Link().State() == LinkState::Idle; }));

    // A reply line that holds the device's line breaks is taken without them.
    form6->ParseAllowedCommands(FrameText("RZCu2START\rSTOP\r"));
    DoubleClickLine(List()->count() - 1);
    EXPECT_EQ(CommandEdit()->text(), QStringLiteral("!RZCU2STARTSTOP"));

    // A line break alone leaves an empty edit, which is not sent.
    CommandEdit()->setText(QStringLiteral("\r\n"));
    EXPECT_TRUE(CommandEdit()->text().isEmpty());
    ExpectWriteStopped();
}

}  // namespace
}  // namespace rzk::test
