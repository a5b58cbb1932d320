// The six-well window against the simulated device: the block read into
// every control, edited by the user and written, read back unchanged; a
// refused write and a confirmation without the block keep the user's entries;
// the decimal-point position of the sensor unit leaves these levels alone.
#include <QLineEdit>
#include <QRadioButton>

#include <map>

#include "e2e/program_fixture.h"
#include "ui/controls/radio_group.h"
#include "ui/settings/six_wells/six_well_window.h"

namespace rzk::e2e {
namespace {

using Snapshot = std::map<QString, QString>;

// Every field set, no box left as a blank read would leave it.
const std::string kDeviceBlock =
    "<mode>1\r<auto>100101\r<rzkNumber1>9161112233\r<rzkNumber2>9162223344\r<towerNumber>9163334455\r"
    "<SmsNumber>9164445566\r<CsdNumber>9165556677\r<pressureType1>025\r<pressureType2>140\r<analogChannel>2\r"
    "<lowLevels>10;20;30;40;50;60\r<hiLevels>110;120;130;140;150;160\r<lowEmerg>5\r<hiEmerg>300\r"
    "<rotationEnable>0\r<discreteActive>1010011\r<smsEnable>1\r";

const std::string kConfirmed = "Уставки для системы управления скважинами установлены";

class SixWellE2eTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        sim_->Update([](sim::DeviceState& s) { s.blocks["options"] = kDeviceBlock; });
        win_ = &program_->SixWells();
        ASSERT_NE(win_, nullptr);
    }

    template <typename T> T* W(const char* name) const { return FindIn<T>(win_, name); }
    void Press(const char* name) { QTest::mouseClick(W<QPushButton>(name), Qt::LeftButton); }

    // Opens the window as its main-window button does, without waiting in a
    // modal loop of its own.
    void OpenWindow()
    {
        win_->open();
        ASSERT_TRUE(win_->isVisible());
    }

    // "Прочитать" and the device's answer applied.
    void Read()
    {
        Press("sButton37");
        ASSERT_TRUE(WaitForCommand("!RZCf<options>"));
        ASSERT_TRUE(WaitUntilIdle());
    }

    // "Установить" and the device's answer handled.
    void Write()
    {
        const int before = CommandCount("!RZCF<options>");
        Press("sButton38");
        ASSERT_TRUE(QTest::qWaitFor([&] { return CommandCount("!RZCF<options>") > before; }, 5000));
        ASSERT_TRUE(WaitUntilIdle());
    }

    Snapshot Shown() const
    {
        Snapshot s;
        for (const QLineEdit* e : win_->findChildren<QLineEdit*>()) {
            if (const auto* m = qobject_cast<const TsMaskEdit*>(e))
                s[e->objectName()] = m->EditText();
            else if (e->objectName().startsWith(QLatin1String("sEdit")))
                s[e->objectName()] = e->text();
        }
        for (const QCheckBox* b : win_->findChildren<QCheckBox*>())
            s[b->objectName()] = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        s[QStringLiteral("sRadioGroup13")] = QString::number(W<TsRadioGroup>("sRadioGroup13")->ItemIndex());
        return s;
    }

    // The user changes every control: typing into the edits, clicking the
    // boxes and the mode.
    void EditEverything()
    {
        W<TsRadioGroup>("sRadioGroup13")->Button(0)->click();
        const std::pair<const char*, const char*> numbers[] = {
            {"sMaskEdit33", "9031112233"}, {"sMaskEdit32", "9032223344"}, {"sMaskEdit31", "9033334455"},
            {"sMaskEdit30", "9034445566"}, {"sMaskEdit29", "9035556677"}, {"sMaskEdit34", "307"},
            {"sMaskEdit35", "050"},
        };
        for (const auto& [name, digits] : numbers) {
            auto* edit = W<TsMaskEdit>(name);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            edit->setCursorPosition(0);
            QTest::keyClicks(edit, QString::fromLatin1(digits));
        }
        const char* levels[] = {"sEdit10", "sEdit12", "sEdit13", "sEdit15", "sEdit17", "sEdit20", "sEdit21",
                                "sEdit9",  "sEdit11", "sEdit14", "sEdit16", "sEdit18", "sEdit19", "sEdit22"};
        int value = 1001;
        for (const char* name : levels) {
            auto* edit = W<QLineEdit>(name);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, QString::number(value++));
        }
        // Every box flips (sensor 1 becomes the active one).
        for (const char* name :
             {"sCheckBox18", "sCheckBox20", "sCheckBox21", "sCheckBox22", "sCheckBox23", "sCheckBox24", "sCheckBox25",
              "sCheckBox26", "sCheckBox27", "sCheckBox28", "sCheckBox29", "sCheckBox30", "sCheckBox31", "sCheckBox32",
              "sCheckBox33", "sCheckBox34"})
            W<QCheckBox>(name)->click();
    }

    TForm7* win_ = nullptr;
};

TEST_F(SixWellE2eTest, ReadEditWriteAndTheReadBackShowsWhatWasWritten)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    OpenWindow();
    Read();
    const Snapshot read = Shown();
    const Snapshot expectedRead = {
        {"sRadioGroup13", "1"},
        {"sMaskEdit33", "8(916)111-22-33"},
        {"sMaskEdit32", "8(916)222-33-44"},
        {"sMaskEdit31", "8(916)333-44-55"},
        {"sMaskEdit30", "8(916)444-55-66"},
        {"sMaskEdit29", "8(916)555-66-77"},
        {"sMaskEdit34", "0,25"},
        {"sMaskEdit35", "1,40"},
        {"sCheckBox18", "0"},
        {"sCheckBox19", "1"},
        {"sEdit10", "10"},
        {"sEdit12", "20"},
        {"sEdit13", "30"},
        {"sEdit15", "40"},
        {"sEdit17", "50"},
        {"sEdit20", "60"},
        {"sEdit9", "110"},
        {"sEdit11", "120"},
        {"sEdit14", "130"},
        {"sEdit16", "140"},
        {"sEdit18", "150"},
        {"sEdit19", "160"},
        {"sEdit21", "5"},
        {"sEdit22", "300"},
        {"sCheckBox22", "1"},
        {"sCheckBox23", "0"},
        {"sCheckBox24", "0"},
        {"sCheckBox25", "1"},
        {"sCheckBox26", "0"},
        {"sCheckBox27", "1"},
        {"sCheckBox28", "1"},
        {"sCheckBox29", "0"},
        {"sCheckBox30", "1"},
        {"sCheckBox31", "0"},
        {"sCheckBox32", "0"},
        {"sCheckBox33", "1"},
        {"sCheckBox34", "1"},
        {"sCheckBox20", "1"},
        {"sCheckBox21", "0"},
    };
    EXPECT_EQ(read, expectedRead);

    EditEverything();
    const Snapshot edited = Shown();
    Write();
    EXPECT_TRUE(HasLogLine(QString::fromStdString(kConfirmed), kBlue)) << LogText();
    EXPECT_EQ(sim_->State().blocks["options"],
              "<mode>0\r<auto>011010\r<rzkNumber1>9031112233\r<rzkNumber2>9032223344\r<towerNumber>9033334455\r"
              "<SmsNumber>9034445566\r<CsdNumber>9035556677\r<pressureType1>307\r<pressureType2>050\r"
              "<analogChannel>1\r<lowLevels>1001;1002;1003;1004;1005;1006\r"
              "<hiLevels>1008;1009;1010;1011;1012;1013\r<lowEmerg>1007\r<hiEmerg>1014\r<rotationEnable>1\r"
              "<discreteActive>0101100\r<smsEnable>0\r");
    // The device's confirmation repeats the block: the window shows it as written.
    EXPECT_EQ(Shown(), edited);

    // Closed and opened again: empty; the read brings back what was written.
    Press("sButton39");
    OpenWindow();
    EXPECT_NE(Shown(), edited);
    Read();
    EXPECT_EQ(Shown(), edited);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(SixWellE2eTest, ARefusedWriteAndABareConfirmationKeepTheUsersEntries)
{
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    OpenWindow();
    Read();
    EditEverything();
    const Snapshot edited = Shown();

    sim_->SetRefuseWrites(true);
    Write();
    EXPECT_TRUE(HasLogLine(QStringLiteral("Ошибка записи"), kRed)) << LogText();
    EXPECT_EQ(Shown(), edited);
    EXPECT_EQ(sim_->State().blocks["options"], kDeviceBlock);

    // Stored, and confirmed with none of the block's fields.
    sim_->SetRefuseWrites(false);
    sim_->SetBareWriteAnswers(true);
    Write();
    EXPECT_TRUE(HasLogLine(QString::fromStdString(kConfirmed), kBlue)) << LogText();
    EXPECT_EQ(Shown(), edited);
    EXPECT_NE(sim_->State().blocks["options"], kDeviceBlock);
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
}

TEST_F(SixWellE2eTest, TheSensorUnitsDecimalPointLeavesTheCentimetreLevelsAlone)
{
    // A point learned from the sensor unit chooses the level masks of the
    // well-control and drainage windows. The six-well levels are whole
    // centimetres and the sensor values have a mask of their own: after the
    // next reset both are typed and written as before.
    Connect();
    ASSERT_FALSE(HasFatalFailure());
    form_->Shared().decimalPoint = 3;
    OpenWindow();
    Read();
    auto* level = W<QLineEdit>("sEdit22");
    level->selectAll();
    QTest::keyClicks(level, QStringLiteral("1234"));
    auto* sensor = W<TsMaskEdit>("sMaskEdit34");
    sensor->selectAll();
    QTest::keyClick(sensor, Qt::Key_Delete);
    sensor->setCursorPosition(0);
    QTest::keyClicks(sensor, QStringLiteral("123"));
    EXPECT_EQ(sensor->EditText(), QStringLiteral("1,23"));
    Write();
    const std::string written = sim_->State().blocks["options"];
    EXPECT_NE(written.find("<hiEmerg>1234\r"), std::string::npos) << written;
    EXPECT_NE(written.find("<pressureType1>123\r"), std::string::npos) << written;
}

}  // namespace
}  // namespace rzk::e2e
