// The allowed-commands editor against the simulated device: every read of a
// number adds the device's line for it to the list, and a double-clicked line
// edited and written back is what the next read of that number returns.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "e2e/program_fixture.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"

namespace rzk::e2e {
namespace {

const QString kWritten = QStringLiteral("Список разрешённых команд для номеров учтановлен");

class AllowedCommandsTest : public ProgramTest {
protected:
    // Connects and opens the editor, whose telephone refresh fills the
    // number choice.
    void ConnectAndOpen()
    {
        Connect();
        ASSERT_FALSE(HasFatalFailure());
        form6_ = &program_->AllowedCommands();
        ASSERT_NE(form6_, nullptr);
        const int numberReads = CommandCount("!RZSf");
        form6_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZSf") > numberReads; }, 5000)) << Commands();
        ASSERT_TRUE(WaitUntilIdle());
    }

    template <typename T> T* In(const char* name) const { return FindIn<T>(form6_, name); }
    QListWidget* List() const { return In<QListWidget>("sListBox1"); }
    QLineEdit* CommandEdit() const { return In<QLineEdit>("sEdit1"); }

    // "Прочитать" or "Установить" and its whole exchange.
    void Exchange(const char* button)
    {
        const auto sent = sim_->CommandLog().size();
        QTest::mouseClick(In<QPushButton>(button), Qt::LeftButton);
        ASSERT_TRUE(sim_->WaitForCommands(sent + 1, std::chrono::milliseconds(3000)));
        ASSERT_TRUE(WaitUntilIdle()) << Commands();
    }
    void Read(int number)
    {
        QTest::mouseClick(In<TsRadioGroup>("sRadioGroup1")->Button(number - 1), Qt::LeftButton);
        Exchange("sButton1");
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < List()->count(); ++i)
            lines << List()->item(i)->text();
        return lines;
    }

    TForm6* form6_ = nullptr;
};

TEST_F(AllowedCommandsTest, ReadsGrowTheListAndAnEditedLineWrittenBackIsReadAgain)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(In<TsRadioGroup>("sRadioGroup1")->Item(2), QStringLiteral("3.  9031234567"));

    Read(2);
    Read(3);
    Read(2);
    EXPECT_EQ(Lines(), (QStringList{"$RZCu2START;STOP;STATUS", "$RZCu3STATUS", "$RZCu2START;STOP;STATUS"}));

    // The first line of number 2, taken for editing and cut down.
    const QListWidgetItem* first = List()->item(0);
    const QPoint at = List()->visualItemRect(first).center();
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(CommandEdit()->text(), QStringLiteral("!RZCU2START;STOP;STATUS"));
    CommandEdit()->setText(QStringLiteral("!RZCU2STATUS"));
    Exchange("sButton2");
    EXPECT_EQ(CommandTexts().back(), "!RZCU2STATUS");
    EXPECT_EQ(LogLineCount(kWritten, kGreen), 1) << LogText();
    EXPECT_EQ(Lines().last(), QStringLiteral("$RZCU2STATUS"));

    Read(2);
    EXPECT_EQ(Lines().last(), QStringLiteral("$RZCu2STATUS"));
    EXPECT_EQ(sim_->State().allowedCommands[0], "START;STOP;STATUS;MODE;SET");  // the others keep theirs

    // Closed and opened again: the list keeps every line.
    form6_->hide();
    form6_->show();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(List()->count(), 5);
    EXPECT_TRUE(alerts_.All().isEmpty());
}

TEST_F(AllowedCommandsTest, RefusedWriteIsLoggedAndChangesNothing)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    sim_->SetRefuseWrites(true);
    CommandEdit()->setText(QStringLiteral("!RZCU3START"));
    Exchange("sButton2");
    EXPECT_TRUE(HasLogLine(QStringLiteral("Несуществующая или запрещённая команда"), kRed)) << LogText();
    EXPECT_EQ(List()->count(), 0);
    EXPECT_EQ(CommandEdit()->text(), QStringLiteral("!RZCU3START"));
    Read(3);
    EXPECT_EQ(Lines(), QStringList{"$RZCu3STATUS"});
}

}  // namespace
}  // namespace rzk::e2e
