// The FTP window against the simulated device: a block with Cyrillic text is
// written and read back byte for byte, the transfer modes go round, and a
// refused block or mode write is logged as an error and keeps the entries.
#include <QLineEdit>

#include "e2e/program_fixture.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/ftp/ftp_window.h"

namespace rzk::e2e {
namespace {

// The edits in the order of the block's texts: Fill, Texts and kCyrillicBlock all pair their
// entries with these names by position.
const char* const kEdits[] = {"sEdit1", "sEdit2", "sEdit3", "sEdit4", "sEdit5", "sEdit6", "sEdit7", "sEdit8"};
// The four transfer-mode groups, in the order of the vectors given to SetModes and returned by
// Modes; "sRadioGroup4" is kept apart as the block's enable choice.
const char* const kModeGroups[] = {"sRadioGroup1", "sRadioGroup2", "sRadioGroup3", "sRadioGroup5"};

class FtpE2eTest : public ProgramTest {
protected:
    void ConnectAndOpen()
    {
        Connect();
        ASSERT_FALSE(HasFatalFailure());
        ftp_ = &program_->Ftp();
        ASSERT_NE(ftp_, nullptr);
        // The window is checked right after the click, with no wait, so the click must show it at
        // once.
        Click("sButton13");  // "Настроить FTP"
        ASSERT_TRUE(ftp_->isVisible());
    }

    QLineEdit* Line(const char* name) const { return FindIn<QLineEdit>(ftp_, name); }
    TsRadioGroup* Group(const char* name) const { return FindIn<TsRadioGroup>(ftp_, name); }

    // A button of the window and its whole exchange.
    void Exchange(const char* button)
    {
        // Waits for at least one new command first, so a button that sends nothing fails within 3
        // s instead of passing on an already idle link.
        const auto sent = sim_->CommandLog().size();
        QTest::mouseClick(FindIn<QPushButton>(ftp_, button), Qt::LeftButton);
        ASSERT_TRUE(sim_->WaitForCommands(sent + 1, std::chrono::milliseconds(3000)));
        ASSERT_TRUE(WaitUntilIdle()) << Commands();
    }

    QStringList Texts() const
    {
        QStringList texts;
        for (const char* name : kEdits)
            texts << Line(name)->text();
        return texts;
    }
    std::vector<int> Modes() const
    {
        std::vector<int> modes;
        for (const char* name : kModeGroups)
            modes.push_back(Group(name)->ItemIndex());
        return modes;
    }
    void SetModes(const std::vector<int>& modes)
    {
        // Sets only as many groups as the vector holds, the first to "sRadioGroup1".
        for (std::size_t i = 0; i < modes.size(); ++i)
            Group(kModeGroups[i])->SetItemIndex(modes[i]);
    }
    void Fill(const QStringList& texts, int enable)
    {
        Group("sRadioGroup4")->SetItemIndex(enable);
        for (int i = 0; i < texts.size(); ++i)
            Line(kEdits[i])->setText(texts[i]);
    }
    // Everything the window shows of the block.
    QStringList Block() const { return QStringList{QString::number(Group("sRadioGroup4")->ItemIndex())} + Texts(); }

    TNaFTP* ftp_ = nullptr;
};

const QStringList kCyrillicBlock = {
    "0030",     "Скв-12", "ftp.example.org", "2121", "оператор", "пароль1", "access_point=internet;username=;password=",
    "Отчёты/Ёж"};

TEST_F(FtpE2eTest, BlockWithCyrillicTextIsWrittenAndReadBackByteForByte)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Exchange("sButton1");
    EXPECT_EQ(Line("sEdit3")->text(), QStringLiteral("ftp.example.org"));  // the device's own block

    Fill(kCyrillicBlock, 0);
    Exchange("sButton2");
    EXPECT_EQ(LogLineCount(QStringLiteral("Параметры ФТП сервера установлены"), kBlue), 1) << LogText();
    // On the device as Windows-1251 bytes, one byte a letter.
    const std::string stored = sim_->State().blocks.at("ftp");
    EXPECT_NE(stored.find("<name>\xD1\xEA\xE2-12\r<folder>\xCE\xF2\xF7\xB8\xF2\xFB/\xA8\xE6\r"), std::string::npos)
        << stored;

    ftp_->hide();
    // A hide and show empties all eight edits, so whatever the next read shows must come from the
    // device's answer.
    ftp_->show();  // cleared
    ASSERT_EQ(Texts(), QStringList(8, QString()));
    Exchange("sButton1");
    EXPECT_EQ(Block(), QStringList{"0"} + kCyrillicBlock);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(FtpE2eTest, TransferModesGoRound)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    // The second set flips every mode of the first, so a read that failed to apply would show the
    // wrong set.
    for (const std::vector<int>& modes : {std::vector<int>{1, 0, 1, 1}, std::vector<int>{0, 1, 0, 0}}) {
        SetModes(modes);
        Exchange("sButton4");
        // Clearing with -1 before "sButton3" makes the compared modes come from the read, not from
        // those left in the groups.
        SetModes({-1, -1, -1, -1});
        Exchange("sButton3");
        EXPECT_EQ(Modes(), modes);
    }
    // The last set written was {0, 1, 0, 0}, stored on the device as the four digits "0100".
    EXPECT_EQ(sim_->State().transferModes, "0100");
    EXPECT_EQ(LogLineCount(QStringLiteral("Режимы передачи изменений установлены"), kBlue), 2) << LogText();
}

TEST_F(FtpE2eTest, RefusedWritesAreErrorsAndKeepTheEntries)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    // Taken before any refused write, for comparison with the device's state at the end.
    const sim::DeviceState before = sim_->State();
    sim_->SetRefuseWrites(true);

    Fill(kCyrillicBlock, 1);
    Exchange("sButton2");
    SetModes({1, 1, 1, 1});
    Exchange("sButton4");

    EXPECT_EQ(LogLineCount(QStringLiteral("Ошибка записи"), kRed), 2) << LogText();
    EXPECT_FALSE(HasLogLine(QStringLiteral("Параметры ФТП сервера установлены"), kBlue)) << LogText();
    EXPECT_FALSE(HasLogLine(QStringLiteral("Режимы передачи изменений установлены"), kBlue)) << LogText();
    // The entries survive both refusals; the first text is "1" because Fill chose enable index 1.
    EXPECT_EQ(Block(), QStringList{"1"} + kCyrillicBlock);
    EXPECT_EQ(Modes(), std::vector<int>({1, 1, 1, 1}));
    // Neither the block nor the modes reached the device.
    EXPECT_EQ(sim_->State().blocks, before.blocks);
    EXPECT_EQ(sim_->State().transferModes, before.transferModes);
}

}  // namespace
}  // namespace rzk::e2e
