// The telephone numbers: the rights boxes, the six-step write chain, partly
// typed numbers, the reply into the three windows that show the numbers, and
// numbers the user typed and has not written.
#include "main_window_fixture.h"
#include "ui/controls/radio_group.h"
#include "ui/main/phone_panel.h"
#include "ui/settings/allowed_commands/allowed_commands_window.h"
#include "ui/settings/drainage/drainage_window.h"
#include "ui/settings/wells/well_window.h"

namespace rzk::test {
namespace {

class PhonePanelTest : public MainWindowTest {
protected:
    std::array<TsMaskEdit*, 5> Edits() const
    {
        return {Edit("sMaskEdit3"), Edit("sMaskEdit4"), Edit("sMaskEdit5"), Edit("sMaskEdit6"), Edit("sMaskEdit7")};
    }
};

TEST_F(PhonePanelTest, RightsBoxesAreExclusivePerRight)
{
    Box("sCheckBox1")->setChecked(true);
    QTest::mouseClick(Box("sCheckBox3"), Qt::LeftButton);
    EXPECT_FALSE(Box("sCheckBox1")->isChecked());
    EXPECT_TRUE(Box("sCheckBox3")->isChecked());
    Box("sCheckBox4")->setChecked(true);
    QTest::mouseClick(Box("sCheckBox2"), Qt::LeftButton);
    EXPECT_FALSE(Box("sCheckBox4")->isChecked());
    EXPECT_TRUE(Box("sCheckBox3")->isChecked());           // the other right is not touched
    QTest::mouseClick(Box("sCheckBox2"), Qt::LeftButton);  // unticking changes nothing else
    EXPECT_FALSE(Box("sCheckBox4")->isChecked());
}

TEST_F(PhonePanelTest, NumberWriteChainDrivenByReplies)
{
    OpenPort();
    form->Link().SetInitialRequestCounter(3);  // the initial reads have run
    form->Shared().decimalPoint = 1;           // ... and the sensor unit has been asked
    Edit("sMaskEdit3")->SetText(QStringLiteral("0123456789"));
    Box("sCheckBox1")->setChecked(true);
    Edit("sMaskEdit6")->SetText(QStringLiteral("4951234567"));
    Click("sButton6");
    const std::vector<std::string> expected{
        "!RZSF18012345678910", "!RZSF20000000000000", "!RZSF300000000000",
        "!RZSF484951234567",   "!RZSF500000000000",   "!RZSf",
    };
    for (const std::string& command : expected) {
        EXPECT_EQ(NextCommand(), command);
        // The chain is one exchange: no second request may start within it.
        EXPECT_FALSE(ButtonNamed("sButton6")->isEnabled());
        EXPECT_FALSE(ButtonNamed("sButton2")->isEnabled());
        device.Reply(command == "!RZSf" ? "RZSf8012345678910\r" : "RZSF");
    }
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !LogLines().isEmpty(); }));
    EXPECT_EQ(LogLines(), QStringList{"#008000 Номера телефонов установлены"});
    // The read-back goes on to the table; its answer ends the exchange.
    EXPECT_EQ(NextCommand(), "!RZSc");
    device.Reply("RZSc00");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return ButtonNamed("sButton6")->isEnabled(); }));
    EXPECT_FALSE(Changed(Edit("sMaskEdit3")));
}

TEST_F(PhonePanelTest, ADoublePressStartsOneWrite)
{
    OpenPort();
    Edit("sMaskEdit3")->SetText(QStringLiteral("0123456789"));
    QTest::mouseDClick(ButtonNamed("sButton6"), Qt::LeftButton);
    Click("sButton6");
    Click("sButton2");  // any other sending button waits as well
    EXPECT_EQ(NextCommand(), "!RZSF18012345678900");
    ExpectNothingSent();
    EXPECT_EQ(form->PhonePanel().PhoneWriteIndex(), 1);
}

TEST_F(PhonePanelTest, PartlyTypedNumberStopsTheWrite)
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
        const auto edits = Edits();
        for (TsMaskEdit* edit : edits)
            edit->SetText(QStringLiteral("0123456789"));
        edits[static_cast<std::size_t>(c.slot - 1)]->SetText(c.typed);
        Click("sButton6");
        ASSERT_EQ(alerts.All().size(), 1);
        EXPECT_EQ(alerts.All()[0].kind, AlertKind::InputError);
        EXPECT_EQ(alerts.Last(), QStringLiteral("Номер телефона %1 должен содержать десять цифр").arg(c.slot));
        EXPECT_EQ(form->PhonePanel().PhoneWriteIndex(), 0);
        ExpectNothingSent();
        // What the user typed stays.
        EXPECT_EQ(edits[static_cast<std::size_t>(c.slot - 1)]->Text(), c.typed);
    }
}

TEST_F(PhonePanelTest, PhoneReplyFillsTheThreeWindows)
{
    // The windows made before the reply, or only after it (by their first opening).
    for (const bool madeBefore : {true, false}) {
        SCOPED_TRACE(madeBefore ? "made before the reply" : "made after the reply");
        Start();
        if (madeBefore)
            EveryWindow();
        program->Router().ParsePhones(
            FrameText("RZSf8012345678911\r8987654321000\r80000000003\r00000000000\r84951112233\r"
                      "89999999999\r"));
        const Windows w = EveryWindow();
        const QStringList digits{"0123456789", "9876543210", "0000000003", "0000000000", "4951112233"};
        const auto edits = Edits();
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i + 1);
            // Line 4 is the empty slot: its edit stays empty.
            EXPECT_EQ(edits[static_cast<std::size_t>(i)]->Text(), i == 3 ? QString() : digits[i]);
            const QString n = QString::number(i + 1);
            EXPECT_EQ(w.Form4->NumberLabels()[static_cast<std::size_t>(i)]->text(), n + ")  " + digits[i]);
            EXPECT_EQ(w.Form5->NumberLabels()[static_cast<std::size_t>(i)]->text(), n + ")  " + digits[i]);
            EXPECT_EQ(w.Form6->findChild<TsRadioGroup*>("sRadioGroup1")->Item(i), n + ".  " + digits[i]);
            EXPECT_FALSE(Changed(edits[static_cast<std::size_t>(i)]));
        }
        EXPECT_TRUE(Box("sCheckBox1")->isChecked());
        EXPECT_TRUE(Box("sCheckBox2")->isChecked());
        EXPECT_FALSE(Box("sCheckBox3")->isChecked());
        EXPECT_FALSE(Box("sCheckBox4")->isChecked());
        EXPECT_EQ(w.Form4->findChild<QLabel*>("sLabel11"), w.Form4->NumberLabels()[4]);

        // A short reply: line 2 cut short, lines 3-5 missing and left as they were.
        program->Router().ParsePhones(FrameText("RZSf8011111111101\r8022\r"));
        EXPECT_EQ(Edit("sMaskEdit3")->Text(), QStringLiteral("0111111111"));
        EXPECT_FALSE(Box("sCheckBox1")->isChecked());
        EXPECT_TRUE(Box("sCheckBox2")->isChecked());
        EXPECT_EQ(Edit("sMaskEdit4")->Text(), QStringLiteral("022"));
        EXPECT_FALSE(Box("sCheckBox3")->isChecked());
        EXPECT_FALSE(Box("sCheckBox4")->isChecked());
        EXPECT_EQ(Edit("sMaskEdit5")->Text(), digits[2]);
        EXPECT_EQ(w.Form6->findChild<TsRadioGroup*>("sRadioGroup1")->Item(4), "5.  " + digits[4]);
        // Nothing at all after the code letter.
        EXPECT_NO_THROW(program->Router().ParsePhones("$RZSf"));
        EXPECT_NO_THROW(program->Router().ParsePhones("$R"));
    }
}

TEST_F(PhonePanelTest, NumbersReadBackAreWrittenBackUnchanged)
{
    OpenPort();
    const std::array<std::string, 5> lines{"8012345678901", "0000000000000", "80000000003", "00000000000",
                                           "84951112233"};
    std::string body = "RZSf";
    for (const std::string& line : lines)
        body += line + "\r";
    program->Router().ParsePhones(FrameText(body));
    Click("sButton6");
    for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(NextCommand(), "!RZSF" + std::to_string(slot) + lines[static_cast<std::size_t>(slot - 1)]);
        device.Reply("RZSF");
    }
    EXPECT_EQ(NextCommand(), "!RZSf");
}

TEST_F(PhonePanelTest, TypedNumbersOutliveARefreshButNotTheUsersOwnRead)
{
    const std::string reply = FrameText("RZSf8011111111110\r8022222222201\r83333333333\r84444444444\r"
                                        "85555555555\r");
    program->Router().ParsePhones(reply);
    // The user types number 4 and moves the voice right to number 2.
    Edit("sMaskEdit6")->SetText(QStringLiteral("9161234567"));
    QTest::mouseClick(Box("sCheckBox3"), Qt::LeftButton);
    ASSERT_FALSE(Box("sCheckBox1")->isChecked());
    EXPECT_TRUE(Changed(Edit("sMaskEdit6")));
    EXPECT_TRUE(Changed(Edit("sMaskEdit3")));  // its right changed
    EXPECT_FALSE(Changed(Edit("sMaskEdit5")));

    // A refresh (a settings window asking for the numbers) leaves them.
    const std::string changedOnDevice = FrameText("RZSf8011111111110\r8022222222201\r83333333399\r84444444444\r"
                                                  "85555555555\r");
    program->Router().ParsePhones(changedOnDevice);
    EXPECT_EQ(Edit("sMaskEdit6")->Text(), QStringLiteral("9161234567"));
    EXPECT_TRUE(Box("sCheckBox3")->isChecked());
    EXPECT_FALSE(Box("sCheckBox1")->isChecked());
    EXPECT_EQ(Edit("sMaskEdit5")->Text(), QStringLiteral("3333333399"));  // unchanged rows follow the device
    EXPECT_TRUE(Changed(Edit("sMaskEdit6")));
    // The other windows show what the device has.
    EXPECT_EQ(program->Drainage().NumberLabels()[3]->text(), QStringLiteral("4)  4444444444"));

    // Typed back to what the device has: no longer marked.
    Edit("sMaskEdit6")->SetText(QStringLiteral("4444444444"));
    EXPECT_FALSE(Changed(Edit("sMaskEdit6")));

    // "Прочитать данные" empties everything, then reads.
    Edit("sMaskEdit6")->SetText(QStringLiteral("9161234567"));
    form->ClearFields();
    program->Router().ParsePhones(reply);
    EXPECT_EQ(Edit("sMaskEdit6")->Text(), QStringLiteral("4444444444"));
    EXPECT_TRUE(Box("sCheckBox1")->isChecked());
    EXPECT_FALSE(Box("sCheckBox3")->isChecked());
    for (TsMaskEdit* edit : Edits())
        EXPECT_FALSE(Changed(edit)) << edit->objectName().toStdString();
}

TEST_F(PhonePanelTest, ARefusedNumberKeepsWhatTheUserTyped)
{
    OpenPort();
    Edit("sMaskEdit3")->SetText(QStringLiteral("9123456789"));
    Click("sButton6");
    EXPECT_EQ(NextCommand(), "!RZSF18912345678900");
    device.Reply("RZSZ");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return ButtonNamed("sButton6")->isEnabled(); }));
    EXPECT_EQ(LogLines(), QStringList{"#ff0000 Несуществующая или запрещённая команда"});
    ExpectNothingSent();
    EXPECT_EQ(Edit("sMaskEdit3")->Text(), QStringLiteral("9123456789"));
    EXPECT_TRUE(Changed(Edit("sMaskEdit3")));
}

}  // namespace
}  // namespace rzk::test
