// The well-control window against the simulated device: opened, it shows the
// device's numbers; "Прочитать" fills every control, a write with every
// control set reads back the same, a refused write keeps the user's entries,
// and the decimal point learned from the sensor unit gives the level edits
// their mask at the next reset.
#include <QRadioButton>

#include "e2e/program_fixture.h"
#include "protocol/tagged_block.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::e2e {
namespace {

const QString kWritten = QStringLiteral("Уставки для системы управления скважинами установлены");

// The device's block as the simulator starts with it.
const std::string kDeviceBlock = "<type>bsn\r<mode>single\r<strag>3\r<sms>1,2\r<levels>50;00;100;400;00;450\r<rot>0\r";

class WellWindowE2eTest : public ProgramTest {
protected:
    // Connects and opens the window; its telephone refresh runs to its end.
    void ConnectAndOpen()
    {
        Connect();
        ASSERT_FALSE(HasFatalFailure());
        // The sensor unit's upper value of channel 1, "010.0", puts the
        // point at place 3; set as its channel reply sets it.
        form_->Shared().decimalPoint = DecimalPointOf("010.0");
        Reopen();
    }

    // Hidden and shown again: a reset and the telephone refresh.
    void Reopen()
    {
        form4_ = &program_->Wells();
        ASSERT_NE(form4_, nullptr);
        form4_->hide();
        const int numberReads = CommandCount("!RZSf");
        form4_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZSf") > numberReads; }, 5000)) << Commands();
        ASSERT_TRUE(WaitUntilIdle());
    }

    // A control of this window (the main window has controls of the same names).
    template <typename T> T* In(const char* name) const { return FindIn<T>(form4_, name); }
    TsMaskEdit* Level(int n) const { return In<TsMaskEdit>(("sMaskEdit" + std::to_string(n)).c_str()); }
    QCheckBox* Recipient(int n) const { return In<QCheckBox>(("sCheckBox" + std::to_string(n)).c_str()); }
    TsRadioGroup* Choice(int n) const { return In<TsRadioGroup>(("sRadioGroup" + std::to_string(n)).c_str()); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }

    // "Прочитать" or "Установить" and its whole exchange.
    void Exchange(const char* button)
    {
        const auto sent = sim_->CommandLog().size();
        Press(button);
        ASSERT_TRUE(sim_->WaitForCommands(sent + 1, std::chrono::milliseconds(3000)));
        ASSERT_TRUE(WaitUntilIdle()) << Commands();
    }

    // Everything the window shows of the block: the index of radio groups
    // 1-5, the recipient boxes (x checked, . free, - disabled), level edits
    // 1-6 as shown ("-" when disabled).
    std::string Shown() const
    {
        std::string s;
        for (int n = 1; n <= 5; ++n)
            s += std::to_string(Choice(n)->ItemIndex()) + " ";
        for (int n = 1; n <= 5; ++n)
            s += Recipient(n)->isChecked() ? 'x' : Recipient(n)->isEnabled() ? '.' : '-';
        for (int n = 1; n <= 6; ++n)
            s += " " + Level(n)->EditText().toStdString() + (Level(n)->isEnabled() ? "" : "-");
        return s;
    }

    // Every control set, none to the device's values.
    void EnterEveryControl()
    {
        Choice(1)->SetItemIndex(2);                               // "double"
        Choice(2)->SetItemIndex(1);                               // "Ведомый"
        Choice(3)->SetItemIndex(0);                               // "Кордак 2м"
        Choice(4)->SetItemIndex(0);                               // "Включена"
        QTest::mouseClick(Choice(5)->Button(1), Qt::LeftButton);  // "2 насоса"
        QTest::mouseClick(Recipient(3), Qt::LeftButton);
        QTest::mouseClick(Recipient(5), Qt::LeftButton);
        const char* const digits[] = {"123", "007", "099", "015", "088", "020"};
        for (int n = 1; n <= 6; ++n)
            Level(n)->SetText(QString::fromLatin1(digits[n - 1]));
    }
    static constexpr const char* kEntered = "2 1 0 0 1 --x-x 12,3 00,7 09,9 01,5 08,8 02,0";
    static constexpr const char* kEnteredBlock =
        "<type>skv\r<mode>double\r<strag>2\r<sms>3,5\r<levels>70;200;150;990;880;1230\r<rot>1\r";

    TForm4* form4_ = nullptr;
};

TEST_F(WellWindowE2eTest, OpeningShowsTheNumbersAndReadFillsEveryControl)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(In<QLabel>("sLabel1")->text(), QStringLiteral("1)  9123456789"));
    EXPECT_EQ(In<QLabel>("sLabel2")->text(), QStringLiteral("2)  9987654321"));
    EXPECT_EQ(In<QLabel>("sLabel9")->text(), QStringLiteral("3)  9031234567"));
    EXPECT_EQ(Shown(), "-1 -1 -1 -1 -1 ..... **,* **,* **,* **,* **,* **,*");

    Exchange("sButton1");
    EXPECT_EQ(CommandTexts().back(), "!RZCf<water>");
    // "single", "Ведущий", "Кордак 3м", rotation off, one pump (pump 2 at
    // zero, locked), recipients 1 and 2; levels in the mask "99,9".
    EXPECT_EQ(Shown(), "1 0 1 1 0 xx--- 04,5 00,5 04,0 01,0 00,0- 00,0-");
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(WellWindowE2eTest, EveryControlWrittenComesBack)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EnterEveryControl();
    ASSERT_EQ(Shown(), kEntered);

    Exchange("sButton2");
    EXPECT_TRUE(HasLogLine(kWritten, kBlue)) << LogText();
    EXPECT_EQ(sim_->State().blocks.at("water"), kEnteredBlock);
    EXPECT_EQ(Shown(), kEntered);  // the confirmation carries the block and shows it again

    // Reset by showing the window again, then read back from the device.
    Reopen();
    ASSERT_NE(Shown(), kEntered);
    Exchange("sButton1");
    EXPECT_EQ(Shown(), kEntered);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(WellWindowE2eTest, BareWriteConfirmationKeepsWhatWasWritten)
{
    sim_->SetBareWriteAnswers(true);
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EnterEveryControl();

    Exchange("sButton2");
    EXPECT_TRUE(HasLogLine(kWritten, kBlue)) << LogText();
    EXPECT_EQ(sim_->State().blocks.at("water"), kEnteredBlock);
    EXPECT_EQ(Shown(), kEntered);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(WellWindowE2eTest, RefusedWriteKeepsTheUsersEntries)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    sim_->SetRefuseWrites(true);
    EnterEveryControl();

    Exchange("sButton2");
    EXPECT_TRUE(HasLogLine(QStringLiteral("Ошибка записи"), kRed)) << LogText();
    EXPECT_FALSE(HasLogLine(kWritten, kBlue));
    EXPECT_EQ(Shown(), kEntered);
    EXPECT_EQ(sim_->State().blocks.at("water"), kDeviceBlock);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(WellWindowE2eTest, DecimalPointLearnedTakesEffectAtTheNextReset)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Level(1)->EditMask(), QStringLiteral("99,9;0;*"));

    // A sensor value with the point at place 2 while the window is open:
    // the masks stay until the window resets, here before the read is shown.
    form_->Shared().decimalPoint = DecimalPointOf("+1.25");
    EXPECT_EQ(Level(1)->EditMask(), QStringLiteral("99,9;0;*"));
    Exchange("sButton1");
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(Level(n)->EditMask(), QStringLiteral("9,99;0;*")) << n;
    EXPECT_EQ(Shown(), "1 0 1 1 0 xx--- 0,45 0,05 0,40 0,10 0,00- 0,00-");

    // No point: four whole places, filled from the left as the device sends them.
    form_->Shared().decimalPoint = DecimalPointOf("01234");
    Reopen();
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(Level(n)->EditMask(), QStringLiteral("9999;0;*")) << n;
    Exchange("sButton1");
    EXPECT_EQ(Shown(), "1 0 1 1 0 xx--- 045* 005* 040* 010* 000*- 000*-");
}

}  // namespace
}  // namespace rzk::e2e
