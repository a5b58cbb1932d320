// The drainage window against the simulated device: opened, it lists the
// device's numbers and its "Кордак 3М" units; "Прочитать" fills every control,
// a write with every control set reads back the same, a refused write keeps
// the user's entries, and the decimal point learned from the sensor unit
// gives the level edits their mask at the next reset.
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

#include "e2e/program_fixture.h"
#include "protocol/tagged_block.h"
#include "ui/controls/qstring_print.h"
#include "ui/settings/drainage/drainage_window.h"

namespace rzk::e2e {
namespace {

// The level edits: rows 1-7 (minimum, maximum), then the emergency pair.
const char* const kLevelEdits[] = {"sMaskEdit1",  "sMaskEdit2",  "sMaskEdit5",  "sMaskEdit4",
                                   "sMaskEdit7",  "sMaskEdit6",  "sMaskEdit9",  "sMaskEdit8",
                                   "sMaskEdit11", "sMaskEdit10", "sMaskEdit13", "sMaskEdit12",
                                   "sMaskEdit15", "sMaskEdit14", "sMaskEdit17", "sMaskEdit16"};
const char* const kSmsBoxes[] = {"sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5", "sCheckBox6"};

const QString kWritten = QStringLiteral("Уставки для системы управления дренажными насосами установлены");

class DrainageTest : public ProgramTest {
protected:
    // Connects, with three "Кордак 3М" units and the sensor unit in the
    // device's table, and opens the drainage window, whose telephone refresh
    // ends with the table read.
    void ConnectAndOpen()
    {
        sim_->Update([](sim::DeviceState& s) {
            s.table = "00122"
                      "50002"
                      "00342"
                      "00562";
        });
        Connect();
        ASSERT_FALSE(HasFatalFailure());
        // The sensor unit's upper value of channel 1, "010.0", puts the
        // point at place 3; set as its channel reply sets it.
        form_->Shared().decimalPoint = DecimalPointOf("010.0");
        form5_ = &program_->Drainage();
        ASSERT_NE(form5_, nullptr);
        const int tableReads = CommandCount("!RZSc");
        form5_->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZSc") > tableReads; }, 5000)) << Commands();
        ASSERT_TRUE(WaitUntilIdle());
    }

    // A control of the drainage window (the main window has controls of the same names).
    template <typename T> T* In(const char* name) const { return FindIn<T>(form5_, name); }
    TsMaskEdit* Level(const char* name) const { return In<TsMaskEdit>(name); }
    QCheckBox* Check(const char* name) const { return In<QCheckBox>(name); }
    QListWidget* Units() const { return In<QListWidget>("sCheckListBox1"); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }

    // "Прочитать" or "Установить" and its whole exchange.
    void Exchange(const char* button)
    {
        const auto sent = sim_->CommandLog().size();
        Press(button);
        ASSERT_TRUE(sim_->WaitForCommands(sent + 1, std::chrono::milliseconds(3000)));
        ASSERT_TRUE(WaitUntilIdle()) << Commands();
    }

    // Everything the window shows of the block, one text per control.
    std::vector<QString> Shown() const
    {
        std::vector<QString> shown;
        auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        shown.push_back(flag(Check("sCheckBox1")->isChecked()));
        shown.push_back(flag(Check("sCheckBox7")->isChecked()));
        shown.push_back(flag(In<QRadioButton>("sRadioButton1")->isChecked()));
        shown.push_back(flag(In<QRadioButton>("sRadioButton2")->isChecked()));
        shown.push_back(In<QLineEdit>("sEdit1")->text());
        for (const char* name : kLevelEdits)
            shown.push_back(Level(name)->EditText());
        for (const char* name : kSmsBoxes)
            shown.push_back(flag(Check(name)->isChecked()));
        for (int i = 0; i < Units()->count(); ++i)
            shown.push_back(flag(Units()->item(i)->checkState() == Qt::Checked));
        return shown;
    }

    // Sets every control; levels are given as digits for the "99,9" mask.
    void Enter(bool enabled, bool rotation, bool channel1, const QString& waterHammer,
               const std::vector<QString>& levels, const std::string& sms, const std::string& units)
    {
        Check("sCheckBox1")->setChecked(enabled);
        Check("sCheckBox7")->setChecked(rotation);
        In<QRadioButton>(channel1 ? "sRadioButton1" : "sRadioButton2")->setChecked(true);
        In<QLineEdit>("sEdit1")->setText(waterHammer);
        for (std::size_t i = 0; i < levels.size(); ++i)
            Level(kLevelEdits[i])->SetText(levels[i]);
        for (std::size_t i = 0; i < 5; ++i)
            Check(kSmsBoxes[i])->setChecked(sms[i] == '1');
        for (std::size_t i = 0; i < units.size(); ++i)
            Units()->item(static_cast<int>(i))->setCheckState(units[i] == '1' ? Qt::Checked : Qt::Unchecked);
    }

    TForm5* form5_ = nullptr;
};

TEST_F(DrainageTest, OpenedWindowListsNumbersAndUnitsAndTheReadFillsEveryControl)
{
    sim_->Update([](sim::DeviceState& s) {
        s.blocks["brn"] = "<enable>1\r<level>100;400\r<level>150;450\r<level>200;500\r<level>250;550\r"
                          "<level>300;600\r<level>350;650\r<level>400;700\r<lowEmerg>50\r<hiEmerg>9990\r"
                          "<water_hammer>15\r<sms>2;5\r<auto>101\r<channel>2\r<rot>1\r";
    });
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());

    const auto labels = form5_->NumberLabels();
    EXPECT_EQ(labels[0]->text(), QStringLiteral("1)  9123456789"));
    EXPECT_EQ(labels[2]->text(), QStringLiteral("3)  9031234567"));
    ASSERT_EQ(Units()->count(), 3);
    EXPECT_EQ(Units()->item(0)->text(), QStringLiteral("Кордак 3м № 012"));
    EXPECT_EQ(Units()->item(1)->text(), QStringLiteral("Кордак 3м № 034"));
    EXPECT_EQ(Units()->item(2)->text(), QStringLiteral("Кордак 3м № 056"));

    Exchange("sButton1");
    EXPECT_EQ(CommandTexts().back(), "!RZCf<brn>");
    const std::vector<QString> expected = {"1",    "1",    "0",    "1",    "15",   "01,0", "04,0", "01,5",
                                           "04,5", "02,0", "05,0", "02,5", "05,5", "03,0", "06,0", "03,5",
                                           "06,5", "04,0", "07,0", "00,5", "99,9", "0",    "1",    "0",
                                           "0",    "1",    "1",    "0",    "1"};
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(DrainageTest, WriteWithEveryControlSetReadsBackTheSame)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Exchange("sButton1");

    Enter(false, true, true, QStringLiteral("007"),
          {"011", "022", "033", "044", "055", "066", "077", "088", "099", "100", "111", "122", "133", "144", "005",
           "999"},
          "00101", "011");
    const std::vector<QString> entered = Shown();
    Exchange("sButton2");
    ASSERT_TRUE(HasLogLine(kWritten, kBlue)) << LogText();
    EXPECT_EQ(sim_->State().blocks["brn"],
              "<enable>0\r<level>110;220\r<level>330;440\r<level>550;660\r<level>770;880\r<level>990;1000\r"
              "<level>1110;1220\r<level>1330;1440\r<lowEmerg>50\r<hiEmerg>9990\r<water_hammer>007\r<sms>3;5\r"
              "<auto>011\r<channel>1\r<rot>1\r");
    // The device's confirmation carries the block and shows it again.
    EXPECT_EQ(Shown(), entered);

    Enter(true, false, false, QStringLiteral("1"), std::vector<QString>(16, QStringLiteral("321")), "11000", "100");
    Exchange("sButton1");
    EXPECT_EQ(Shown(), entered);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(DrainageTest, RefusedWriteKeepsTheUsersEntries)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    Exchange("sButton1");
    const std::string before = sim_->State().blocks["brn"];

    sim_->SetRefuseWrites(true);
    Enter(true, true, false, QStringLiteral("30"), {"123", "456", "789", "987"}, "01000", "110");
    const std::vector<QString> entered = Shown();
    Exchange("sButton2");
    EXPECT_EQ(LogLineCount(QStringLiteral("Ошибка записи"), kRed), 1) << LogText();
    EXPECT_FALSE(HasLogLine(kWritten, kBlue));
    EXPECT_EQ(Shown(), entered);
    EXPECT_EQ(sim_->State().blocks["brn"], before);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(DrainageTest, DecimalPointOfTheSensorUnitSetsTheLevelMasksAtTheNextReset)
{
    ConnectAndOpen();
    ASSERT_FALSE(HasFatalFailure());
    for (const char* name : kLevelEdits)
        EXPECT_EQ(Level(name)->EditMask(), QStringLiteral("99,9;0;*")) << name;

    // A sensor value without a point: the masks stay until the window resets,
    // which it does before it applies the next block.
    form_->Shared().decimalPoint = 0;
    EXPECT_EQ(Level("sMaskEdit1")->EditMask(), QStringLiteral("99,9;0;*"));
    Exchange("sButton1");
    for (const char* name : kLevelEdits)
        EXPECT_EQ(Level(name)->EditMask(), QStringLiteral("9999;0;*")) << name;
    EXPECT_EQ(Level("sMaskEdit1")->EditText(), QStringLiteral("010*"));
    EXPECT_EQ(Level("sMaskEdit2")->EditText(), QStringLiteral("040*"));

    // Four digit places now: "12" is 12, written 120, read back 012.
    Level("sMaskEdit1")->SetText(QStringLiteral("12"));
    Exchange("sButton2");
    EXPECT_NE(sim_->State().blocks["brn"].find("<level>120;400\r"), std::string::npos) << sim_->State().blocks["brn"];
    EXPECT_EQ(Level("sMaskEdit1")->Text(), QStringLiteral("012"));

    // The drainage column has three places before the comma at position 4.
    form_->Shared().decimalPoint = 4;
    form5_->hide();
    form5_->show();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Level("sMaskEdit16")->EditMask(), QStringLiteral("999,;0;*"));
}

}  // namespace
}  // namespace rzk::e2e
