// The well-control window's behaviour: the block it writes from its
// controls, how a reply fills the controls (and when it must not touch them),
// the recipient limit, the pump-count rule and the level masks.
#include "ui/settings/well_window_fixture.h"

namespace rzk::test::wells {
namespace {

TEST_F(WellWindowTest, ReadAsksForTheBlockAsWindowTwoAndTheButtonsWaitForTheAnswer)
{
    Click("sButton1");
    // Read sends the block request and marks this window as the one the answer belongs to.
    EXPECT_EQ(NextCommand(), "!RZCf<water>");
    EXPECT_EQ(Shared().activeWindow, kWellWindow);
    // Read and Write stay disabled until the answer arrives, so a second request cannot overlap
    // the first. Exit stays usable throughout.
    EXPECT_FALSE(Find<QPushButton>("sButton1")->isEnabled());
    EXPECT_FALSE(Find<QPushButton>("sButton2")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("sButton3")->isEnabled());

    Answer(ReadAnswer(kBlock));
    EXPECT_TRUE(Find<QPushButton>("sButton1")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("sButton2")->isEnabled());
    // State() reads as item indexes of the five radio groups, then boxes 1-5 ('x' checked, '-'
    // disabled, '.' free), then edits 1-6, where a trailing '-' marks a disabled edit. Here two
    // recipients are checked, so boxes 3-5 are disabled.
    EXPECT_EQ(State(), "1 0 1 1 0 xx--- 045* 005* 040* 010* 000*- 000*-");
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(WellWindowTest, WriteSendsTheControlsInTheBlockOrder)
{
    struct Case {
        const char* what;
        std::function<void()> enter;
        std::string command;
    };
    // In the first case the levels travel in the order edit 2, 6, 4, 3, 5, 1, and each value is
    // written with a trailing 0. For example, "0005" in sMaskEdit2 becomes 50 and "9" in
    // sMaskEdit1 becomes 90.
    const std::vector<Case> cases = {
        {"every choice on its first item, recipients 2 and 5",
         [&] {
             Group("sRadioGroup1")->SetItemIndex(0);
             Group("sRadioGroup2")->SetItemIndex(0);
             Group("sRadioGroup3")->SetItemIndex(0);
             Group("sRadioGroup4")->SetItemIndex(0);
             // Item 1 of the pump-count group writes <strag>2; item 0 or no selection writes 3, as
             // the other cases show.
             Group("sRadioGroup5")->SetItemIndex(1);
             Box(2)->setChecked(true);
             Box(5)->setChecked(true);
             Edit("sMaskEdit2")->SetText(QStringLiteral("0005"));
             Edit("sMaskEdit6")->SetText(QStringLiteral("0010"));
             Edit("sMaskEdit4")->SetText(QStringLiteral("012"));
             Edit("sMaskEdit3")->SetText(QStringLiteral("0400"));
             Edit("sMaskEdit5")->SetText(QStringLiteral("1234"));
             Edit("sMaskEdit1")->SetText(QStringLiteral("9"));
         },
         "!RZCF<water><type>bsn\r<mode>local\r<strag>2\r<sms>2,5\r<levels>50;100;120;4000;12340;90\r<rot>1\r"
         "</water>"},
        {"nothing selected, no recipient", [&] { FillLevels(QStringLiteral("0")); },
         "!RZCF<water><type>skv\r<mode>\r<strag>3\r<sms>0,0\r<levels>00;00;00;00;00;00\r<rot>0\r</water>"},
        {"second items, recipient 4 only",
         [&] {
             FillLevels(QStringLiteral("1"));
             Group("sRadioGroup2")->SetItemIndex(1);
             Group("sRadioGroup3")->SetItemIndex(1);
             Group("sRadioGroup4")->SetItemIndex(1);
             Box(4)->setChecked(true);
         },
         "!RZCF<water><type>skv\r<mode>\r<strag>3\r<sms>4,0\r<levels>10;10;10;10;10;10\r<rot>0\r</water>"},
        {"one pump: pump 2 levels go as zero",
         [&] {
             FillLevels(QStringLiteral("25"));
             // A real click on "1 насос" zeroes the pump-2 edits, so levels 2 and 5 go out as 00
             // although FillLevels put 25 there, while 25 elsewhere becomes 250.
             QTest::mouseClick(Group("sRadioGroup5")->Button(0), Qt::LeftButton);
         },
         "!RZCF<water><type>skv\r<mode>\r<strag>3\r<sms>0,0\r<levels>250;00;250;250;00;250\r<rot>0\r</water>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing between cases keeps a selection or a checked box from leaking into the next
        // command.
        ClearControls();
        c.enter();
        EXPECT_EQ(Write(), c.command);
        // Writing, like reading, leaves this window marked as the active one.
        EXPECT_EQ(Shared().activeWindow, kWellWindow);
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

TEST_F(WellWindowTest, EachSystemItemTravelsAsItsModeBothWays)
{
    const char* const modes[] = {"local", "single", "double", "mixed"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(modes[i]);
        // Each mode text read selects item i, and the next write sends the same text back.
        Reply(ReadAnswer(std::string("<mode>") + modes[i] + "\r<levels>0;00;00;00;00;0\r"));
        EXPECT_EQ(Group("sRadioGroup1")->ItemIndex(), i);
        FillLevels(QStringLiteral("1"));
        EXPECT_NE(Write().find(std::string("<mode>") + modes[i] + "\r"), std::string::npos);
    }
    // A mode text outside the four leaves the Система group with no selection (-1).
    Reply(ReadAnswer("<mode>remote\r<levels>0;00;00;00;00;0\r"));
    EXPECT_EQ(Group("sRadioGroup1")->ItemIndex(), -1);
}

TEST_F(WellWindowTest, LevelsThatCannotBeWrittenStopTheWrite)
{
    // Under a mask with a decimal comma every place must be filled; without
    // a comma the edit must hold a whole number.
    struct Case {
        int decimalPoint;
        const char* edit;
        QString digits;
        AlertKind kind;
        QString message;  // empty: the write goes out
        std::string levels;
    };
    const Case cases[] = {
        {-1,
         "sMaskEdit3",
         QString(),
         AlertKind::Application,
         QStringLiteral("Поле «Верхний уровень» (1 насос): '' не является допустимым целым числом"),
         {}},
        {0,
         "sMaskEdit1",
         QStringLiteral("1 3"),
         AlertKind::Application,
         QStringLiteral("Поле «Верхний аварийный уровень»: '1 3' не является допустимым целым числом"),
         {}},
        {3,
         "sMaskEdit4",
         QStringLiteral("12"),
         AlertKind::InputError,
         QStringLiteral(
             "Поле «Нижний уровень» (1 насос) заполнено не полностью: введите все цифры, нули в начале тоже"),
         {}},
        {1,
         "sMaskEdit6",
         QString(),
         AlertKind::InputError,
         QStringLiteral(
             "Поле «Нижний уровень» (2 насос) заполнено не полностью: введите все цифры, нули в начале тоже"),
         {}},
        {4,
         "sMaskEdit2",
         QStringLiteral("123"),
         AlertKind::InputError,
         QStringLiteral(
             "Поле «Нижний аварийный уровень» заполнено не полностью: введите все цифры, нули в начале тоже"),
         {}},
        {2,
         "sMaskEdit5",
         QStringLiteral("1 3"),
         AlertKind::InputError,
         QStringLiteral(
             "Поле «Верхний уровень» (2 насос) заполнено не полностью: введите все цифры, нули в начале тоже"),
         {}},
        // Written: leading zeros fill the places; without a comma a short
        // value is taken as the digits typed.
        {3, "sMaskEdit4", QStringLiteral("012"), AlertKind::InputError, QString(),
         "<levels>9990;9990;120;9990;9990;9990\r"},
        {4, "sMaskEdit2", QStringLiteral("0123"), AlertKind::InputError, QString(),
         "<levels>1230;99990;99990;99990;99990;99990\r"},
        {-1, "sMaskEdit5", QStringLiteral("12"), AlertKind::InputError, QString(),
         "<levels>99990;99990;99990;99990;120;99990\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.decimalPoint) + " " + c.edit + " '" + c.digits.toStdString() + "'");
        // The decimal position is set before the reply because the masks are rebuilt only at a
        // reset.
        Shared().decimalPoint = c.decimalPoint;
        Reply(ReadAnswer("<levels>0;10;10;10;10;0\r"));  // resets: the masks of this position, two pumps
        FillLevels(QStringLiteral("9999"));              // every place of every mask
        Edit(c.edit)->SetText(c.digits);
        alerts.Clear();
        // Rows with an empty message must produce the write and no alert. Example: with
        // decimalPoint 3, "012" in sMaskEdit4 is written as 120, while every "9999" edit is
        // written as 9990.
        if (c.message.isEmpty()) {
            EXPECT_NE(Write().find(c.levels), std::string::npos);
            EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
            continue;
        }
        Click("sButton2");
        // A refused write raises exactly one alert, naming the field and, for pump levels, the
        // pump.
        ASSERT_EQ(alerts.All().size(), 1);
        EXPECT_EQ(alerts.All().front().kind, c.kind);
        EXPECT_EQ(alerts.Last(), c.message);
        EXPECT_EQ(Edit(c.edit)->Text(), c.digits);  // the entry stays as typed
        // The refusal happens before anything reaches the device.
        ExpectNothingSent();
    }
}

TEST_F(WellWindowTest, ReplyFillsTheControls)
{
    // State(): Система Роль Тип Ротация Насосы, boxes 1-5, edits 1-6.
    struct Case {
        const char* what;
        std::string fields;
        std::string state;
    };
    // The edits show each level without its trailing digit; for example, 450 in the sixth place
    // fills edit 1 as "045*".
    const Case cases[] = {
        {"the device's block: pump 2 at zero is one pump", kBlock, "1 0 1 1 0 xx--- 045* 005* 040* 010* 000*- 000*-"},
        {"two pumps, the other texts of each item",
         "<type>skv\r<mode>mixed\r<strag>2\r<sms>5,3\r<levels>50;100;100;400;500;450\r<rot>1\r",
         "3 1 0 0 1 --x-x 045* 005* 040* 010* 050* 010*"},
        {"pump count decided by pump 2 lower and pump 1 lower; the rest is not needed",
         "<levels>50;10;100;400;x0;450\r", "-1 1 1 1 1 ..... 045* 005* 040* 010* 00** 001*"},
        {"pump 2 at zero decides one pump; pump 1 is not needed", "<levels>50;00;x0;400;00;450\r",
         "-1 1 1 1 0 ..... 045* 005* 040* 00** 000*- 000*-"},
        {"a recipient that is not a number checks nothing; levels and rotation still come",
         "<sms>x,3\r<levels>50;00;100;400;00;450\r<rot>1\r", "-1 1 1 0 0 ..... 045* 005* 040* 010* 000*- 000*-"},
        {"the second recipient not a number: the first stays", "<sms>1,x\r<levels>50;00;100;400;00;450\r",
         "-1 1 1 1 0 x.... 045* 005* 040* 010* 000*- 000*-"},
        {"<sms> of other than three characters checks nothing", "<sms>1,2,3\r<levels>50;00;100;400;00;450\r",
         "-1 1 1 1 0 ..... 045* 005* 040* 010* 000*- 000*-"},
        {"recipient numbers outside 1-5", "<sms>0,9\r<levels>50;00;100;400;00;450\r",
         "-1 1 1 1 0 ..... 045* 005* 040* 010* 000*- 000*-"},
        {"one recipient twice", "<sms>4;4\r<levels>50;00;100;400;00;450\r",
         "-1 1 1 1 0 ...x. 045* 005* 040* 010* 000*- 000*-"},
        {"values after the sixth level are ignored", "<levels>50;10;100;400;20;450;990;880\r",
         "-1 1 1 1 1 ..... 045* 005* 040* 010* 002* 001*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fields absent from the reply keep the values EnterUserState set, which is why groups 2-4
        // read 1 in most rows.
        EnterUserState();
        Reply(ReadAnswer(c.fields));
        EXPECT_EQ(State(), c.state);
        EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
    }
}

// A reply that cannot be shown whole changes no control. A read answer that lacks <levels>, or
// carries an unreadable decisive level, raises one receive error.
TEST_F(WellWindowTest, ReplyThatCannotBeShownWholeLeavesTheControls)
{
    struct Case {
        const char* what;
        int decimalPoint;
        std::string body;
        QStringList alerts;
    };
    const Case cases[] = {
        {"a read answer without <levels>", -1, ReadAnswer("<type>bsn\r<mode>local\r<rot>1\r"), {kReceiveError}},
        {"a read answer without any field", -1, ReadAnswer(""), {kReceiveError}},
        {"pump 2 lower level not a number", -1, ReadAnswer("<levels>50;x0;100;400;10;450\r"), {kReceiveError}},
        {"pump 1 lower level not a number once pump 2 counts",
         -1,
         ReadAnswer("<levels>50;10;x0;400;10;450\r"),
         {kReceiveError}},
        {"a level wider than the edits", 3, ReadAnswer("<levels>50;00;12340;400;00;450\r"), {kReceiveError}},
        {"a write answer without the block's fields", -1, "RZCFY", {}},
        {"a refused write", -1, "RZCFN<water>" + kBlock + "</water>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Shared().decimalPoint = c.decimalPoint;
        EnterUserState();
        const std::string before = State();
        alerts.Clear();
        Reply(c.body);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(alerts.Texts(), c.alerts);
        for (const Alert& a : alerts.All())
            EXPECT_EQ(a.kind, AlertKind::InputError);
    }
}

TEST_F(WellWindowTest, WriteAnswerCarryingTheBlockIsShownLikeARead)
{
    EnterUserState();
    // A write answer that echoes the block fills the controls exactly as a read does.
    Reply("RZCF<water>" + kBlock + "</water>");
    EXPECT_EQ(State(), "1 0 1 1 0 xx--- 045* 005* 040* 010* 000*- 000*-");
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(WellWindowTest, LevelMasksFollowTheDecimalPointAtEachReset)
{
    struct Case {
        int decimalPoint;
        QString mask;
        std::string edits;  // edits 1-6 after the device's block
    };
    // The mask depends on the decimal position; positions -1, 0 and 5 all give the plain
    // four-digit mask.
    const Case cases[] = {
        {-1, QStringLiteral("9999;0;*"), "045* 005* 040* 010* 000*- 000*-"},
        {0, QStringLiteral("9999;0;*"), "045* 005* 040* 010* 000*- 000*-"},
        {1, QStringLiteral(",999;0;*"), ",045 ,005 ,040 ,010 ,000- ,000-"},
        {2, QStringLiteral("9,99;0;*"), "0,45 0,05 0,40 0,10 0,00- 0,00-"},
        {3, QStringLiteral("99,9;0;*"), "04,5 00,5 04,0 01,0 00,0- 00,0-"},
        // Four places: a three-digit level gets its leading zero, so that it
        // reads as it is and can be written back as it came.
        {4, QStringLiteral("9999,;0;*"), "0045, 0005, 0040, 0010, 0000,- 0000,-"},
        {5, QStringLiteral("9999;0;*"), "045* 005* 040* 010* 000*- 000*-"},
    };
    const char* const names[] = {"sMaskEdit1", "sMaskEdit2", "sMaskEdit3", "sMaskEdit4", "sMaskEdit5", "sMaskEdit6"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decimalPoint);
        Shared().decimalPoint = c.decimalPoint;
        Reply(ReadAnswer(kBlock));
        for (const char* name : names)
            EXPECT_EQ(Edit(name)->EditMask(), c.mask) << name;
        EXPECT_EQ(Levels(), c.edits);
        // What was read goes back as it came.
        EXPECT_NE(Write().find("<levels>50;00;100;400;00;450\r"), std::string::npos);
        EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
    }

    // The position learned while the window is open counts from its next reset.
    Shared().decimalPoint = 2;
    // Changing the position while the window is shown leaves the current masks alone.
    EXPECT_EQ(Edit("sMaskEdit1")->EditMask(), QStringLiteral("9999;0;*"));
    window->hide();
    window->show();
    for (const char* name : names)
        EXPECT_EQ(Edit(name)->EditMask(), QStringLiteral("9,99;0;*")) << name;
}

TEST_F(WellWindowTest, AtMostTwoRecipients)
{
    const auto click = [&](int n) { QTest::mouseClick(Box(n), Qt::LeftButton); };
    click(1);
    // 'x' means checked, '.' free, '-' disabled.
    EXPECT_EQ(Boxes(), "x....");
    click(4);
    EXPECT_EQ(Boxes(), "x--x-");
    // A click on a disabled box has no effect, so the limit of two holds.
    click(2);  // disabled: a third cannot be chosen
    EXPECT_EQ(Boxes(), "x--x-");
    click(1);  // unchecking one frees the others
    EXPECT_EQ(Boxes(), "...x.");
    // The program checking a box is held to the same limit.
    Box(5)->setChecked(true);
    // A box checked by code disables the others just as a click does.
    EXPECT_EQ(Boxes(), "---xx");
}

TEST_F(WellWindowTest, OnePumpZeroesAndLocksPumpTwo)
{
    Edit("sMaskEdit5")->SetText(QStringLiteral("123"));
    Edit("sMaskEdit6")->SetText(QStringLiteral("45"));
    QTest::mouseClick(Group("sRadioGroup5")->Button(0), Qt::LeftButton);
    for (const char* name : {"sMaskEdit5", "sMaskEdit6"}) {
        // Choosing one pump replaces whatever was typed in both pump-2 edits with zeros and locks
        // them.
        EXPECT_EQ(Edit(name)->Text(), QStringLiteral("000")) << name;
        EXPECT_FALSE(Edit(name)->isEnabled()) << name;
    }
    QTest::mouseClick(Group("sRadioGroup5")->Button(1), Qt::LeftButton);
    for (const char* name : {"sMaskEdit5", "sMaskEdit6"}) {
        // Going back to two pumps unlocks the edits but does not restore the old values.
        EXPECT_EQ(Edit(name)->Text(), QStringLiteral("000")) << name;
        EXPECT_TRUE(Edit(name)->isEnabled()) << name;
    }
}

TEST_F(WellWindowTest, ShowingResetsAndRefreshesTheNumbers)
{
    Reply(ReadAnswer(kBlock));
    window->hide();
    window->show();
    // Showing the window clears every selection, box and edit, then sends the telephone request on
    // behalf of the main window.
    EXPECT_EQ(State(), "-1 -1 -1 -1 -1 ..... **** **** **** **** **** ****");
    EXPECT_EQ(NextCommand(), "!RZSf");
    EXPECT_EQ(Shared().activeWindow, kMainWindow);
    // The numbers the telephone reply brought reach the labels beside the boxes.
    NumbersRead({"9123456789", "9987654321", "9031234567", "0000000000", "0000000000"});
    // Each label shows "N)" followed by two spaces and the number, in recipient order.
    EXPECT_EQ(Find<QLabel>("sLabel11")->text(), QStringLiteral("5)  0000000000"));
    EXPECT_EQ(Find<QLabel>("sLabel1")->text(), QStringLiteral("1)  9123456789"));
    EXPECT_EQ(Find<QLabel>("sLabel9")->text(), QStringLiteral("3)  9031234567"));
}

}  // namespace
}  // namespace rzk::test::wells
