// The RZK65 test window (TForm2) with the program's windows as start-up
// creates them and a device on a pseudo-terminal: its reset on showing, the
// poll with its one waiting command, and the status and key replies shown in
// its lamps, gauge and live edits.
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "protocol/convert.h"
#include "ui/main/main_window_fixture.h"
#include "ui/settings/rzk65/test_window.h"

namespace rzk::test {
namespace {

// Lamp colours as Color() reports them: grey after showing, green and red as the replies below set
// them.
const QColor kGrey(128, 128, 128);
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// The live edits: discrete inputs 1-5, then channel 1 value and state,
// channel 2 value and state.
const char* const kInputs[] = {"sEdit1", "sEdit2", "sEdit8", "sEdit9", "sEdit10"};
// LiveTexts reads the edits in this order, which is the order of the expected lists below.
const char* const kLiveEdits[] = {"sEdit1", "sEdit2", "sEdit8", "sEdit9", "sEdit10",
                                  "sEdit3", "sEdit5", "sEdit4", "sEdit6"};

// The sensor unit's status line: error letter, analog channels 1 and 2 (the
// others switched off), three counters, discrete inputs, CR.
std::string SensorLine(char error, const std::string& ch1, const std::string& ch2, const std::string& inputs)
{
    // The pieces add up to 4 + 1 + 7 + 7 + 21 + 21 = 61 characters before the inputs, and each
    // input then takes two characters.
    std::string line = std::string("5000") + error + ch1 + ch2 + "o000000o000000o000000" + std::string(21, '0');
    for (char c : inputs)
        line += std::string(1, c) + "0";
    return line + "\r";
}

class TestWindowTest : public MainWindowTest {
public:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The test window is the one the program created at start-up, not a separate instance.
        form2 = &program->TestWindow();
        ASSERT_NE(form2, nullptr);
    }
    // Hiding stops Timer1, so no poll tick outlives the test.
    void TearDown() override { form2->hide(); }

    template <typename T = QWidget> T* In(const char* name) const
    {
        T* w = form2->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QColor Lamp(const char* name) const { return In<TStatusLamp>(name)->Color(); }
    QString Text(const char* name) const { return In<QLineEdit>(name)->text(); }
    QString Label(const char* name) const { return In<QLabel>(name)->text(); }
    int Gauge() const { return In<QProgressBar>("sGauge1")->value(); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }
    QStringList LiveTexts() const
    {
        QStringList texts;
        for (const char* name : kLiveEdits)
            texts << Text(name);
        return texts;
    }
    // Every status reply carries the same fixed head before the given lines; its digits 103005
    // reappear as the time 10:30:05 below.
    void Status(const std::string& lines) { Reply("RZST01103005\r" + lines); }

    TForm2* form2 = nullptr;
};

TEST_F(TestWindowTest, Layout)
{
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("Тест РЗК65"));
    EXPECT_EQ(form2->size(), QSize(598, 527));
    const QStringList captions{In<QPushButton>("sButton1")->text(), In<QPushButton>("sButton3")->text(),
                               In<QPushButton>("sButton2")->text(), In<QPushButton>("sButton4")->text()};
    EXPECT_EQ(captions, (QStringList{"Включить", "Выключить", "Включить", "Выключить"}));
    auto* pages = In<QTabWidget>("sPageControl1");
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ((QStringList{pages->tabText(0), pages->tabText(1), pages->tabText(2)}),
              (QStringList{"Аналоговые", "Дискретные", "Юстировка"}));
    EXPECT_EQ(In<QProgressBar>("sGauge1")->maximum(), 31);
    EXPECT_EQ(In<QTimer>("Timer1")->interval(), 2000);
    EXPECT_TRUE(Label("sLabel8").startsWith(QStringLiteral("Для проверки и юстировки")));
    // The window's parts do not cover one another.
    const char* const panels[] = {"sPanel1", "sPanel2", "sPanel5", "sPageControl1", "sPanel4"};
    for (const char* a : panels) {
        EXPECT_TRUE(form2->rect().contains(In(a)->geometry())) << a;
        for (const char* b : panels) {
            if (a != b) {
                EXPECT_FALSE(In(a)->geometry().intersects(In(b)->geometry())) << a << " " << b;
            }
        }
    }
}

TEST_F(TestWindowTest, ShowingResetsTheDisplayAndStartsThePoll)
{
    // A status reply, a key reply, channel values and a waiting command are set before show, so
    // the checks after show can see what showing clears.
    Status(SensorLine('0', "N005.25", "N001.00", "00000") + "D240315,17\r");
    Reply("RZCW01Y");
    form2->Channels()[0].upper = 10;
    form2->Channels()[2].current = 7;
    form2->SetPendingCommand("!RZCW01");

    form2->show();
    for (const char* lamp : {"Shape1", "Shape2", "Shape3", "Shape5"})
        EXPECT_EQ(Lamp(lamp), kGrey) << lamp;
    EXPECT_EQ(Gauge(), 0);
    EXPECT_EQ(LiveTexts(), QStringList(9, QString()));
    for (const char* label : {"sLabel4", "sLabel16", "sLabel17", "sLabel18"})
        EXPECT_EQ(Label(label), QString()) << label;
    EXPECT_EQ(form2->Channels()[0].current, kNoValue);
    EXPECT_EQ(form2->Channels()[0].upper, kNoValue);
    EXPECT_EQ(form2->Channels()[2].current, 7);  // channels 3-5 are left as they are
    EXPECT_EQ(form2->PendingCommand(), "");
    EXPECT_TRUE(In<QTimer>("Timer1")->isActive());

    form2->hide();
    EXPECT_FALSE(In<QTimer>("Timer1")->isActive());
}

// A tick sends the waiting command if there is one, and the status request otherwise. sButton1, 3,
// 2 and 4 set the endings 01, 00, 11 and 10, and two presses before a tick send only the later
// one.
TEST_F(TestWindowTest, EachTickSendsTheNewestWaitingCommandOrTheStatusRequest)
{
    OpenPort();
    form2->show();
    form2->Timer1Timer();
    EXPECT_EQ(NextCommand(), "!RZST");

    const struct {
        std::vector<const char*> buttons;
        std::string sent;
    } cases[] = {
        {{"sButton1"}, "!RZCW01"},
        {{"sButton3"}, "!RZCW00"},
        {{"sButton2"}, "!RZCW11"},
        {{"sButton1", "sButton4"}, "!RZCW10"},
    };
    for (const auto& c : cases) {
        for (const char* button : c.buttons)
            Press(button);
        form2->Timer1Timer();
        EXPECT_EQ(NextCommand(), c.sent);
        // The command goes out once; the next tick falls back to the status request.
        form2->Timer1Timer();
        EXPECT_EQ(NextCommand(), "!RZST");
    }
}

// The poll is no request of the user's: it goes out while one waits.
TEST_F(TestWindowTest, ThePollIsNotHeldBackByAWaitingRequest)
{
    OpenPort();
    form2->show();
    // The request is sent and left unanswered, so it is still waiting at the tick.
    ASSERT_TRUE(form->Link().SendRequest("!RZCf<ftp>"));
    EXPECT_EQ(NextCommand(), "!RZCf<ftp>");
    form2->Timer1Timer();
    EXPECT_EQ(NextCommand(), "!RZST");
}

// Hiding right after a key press sends the waiting command at once and empties it. The marker
// arriving next shows it went out only once.
TEST_F(TestWindowTest, AKeyPressedJustBeforeClosingStillGoesOut)
{
    OpenPort();
    form2->show();
    Press("sButton2");
    form2->hide();
    EXPECT_EQ(NextCommand(), "!RZCW11");
    EXPECT_EQ(form2->PendingCommand(), "");
    ExpectNothingSent();
}

TEST_F(TestWindowTest, StatusReplyShowsClockLampsSignalAndSensorReadings)
{
    form2->show();
    // Inputs "02135" show the first two as closed and the other three as open. Channel 1 with "N"
    // leaves its state edit empty, while channel 2 with "M" shows above-maximum. The date 240315
    // shows as 15.03.24, and 17 after the comma sets the gauge.
    Status(SensorLine('0', "N012.34", "M-01.50", "02135") + "D240315,17\r");
    EXPECT_EQ(Lamp("Shape1"), kGreen);
    EXPECT_EQ(Lamp("Shape2"), kRed);
    EXPECT_EQ(Label("sLabel4"), QStringLiteral("15.03.24 10:30:05"));
    EXPECT_EQ(Gauge(), 17);
    EXPECT_EQ(LiveTexts(), (QStringList{"Замкнут", "Замкнут", "Разомкнут", "Разомкнут", "Разомкнут", "12.34", "",
                                        "-01.50", "Выше максимального"}));
    EXPECT_DOUBLE_EQ(form2->Channels()[0].current, 12.34);
    EXPECT_DOUBLE_EQ(form2->Channels()[1].current, -1.5);
    EXPECT_EQ(Label("sLabel18"), QString());
}

// The gauge takes the two characters after the comma: 31 and 05 show as they are, 45 is capped at
// 31, and 99 and non-digits give 0.
TEST_F(TestWindowTest, SignalLevelsStayOnTheGauge)
{
    form2->show();
    const struct {
        std::string digits;
        int gauge;
    } cases[] = {{"31", 31}, {"99", 0}, {"45", 31}, {"ab", 0}, {"05", 5}};
    for (const auto& c : cases) {
        Status("D240315," + c.digits + "\r");
        EXPECT_EQ(Gauge(), c.gauge) << c.digits;
    }
}

// Short replies: the checksum digits are not fields, a missing character
// leaves its lamp or label as it was.
TEST_F(TestWindowTest, ShortRepliesChangeNothingThatDidNotArrive)
{
    form2->show();
    EXPECT_THROW(Reply("RZST"), EConvertError);  // the clock check after the window's parse
    // A key reply without its digits lights no lamp and starts no timer.
    Reply("RZCW");
    for (const char* lamp : {"Shape1", "Shape2", "Shape3", "Shape5"})
        EXPECT_EQ(Lamp(lamp), kGrey) << lamp;
    EXPECT_EQ(Label("sLabel16"), QString());
    EXPECT_FALSE(In<QTimer>("Timer2")->isActive());
}

// The error letter 'S' replaces the readings with the link-error text and sets both channel values
// to kNoValue, although the channel texts in that line are well formed.
TEST_F(TestWindowTest, AnErrorLetterEmptiesTheEditsAndForgetsTheCurrentValues)
{
    form2->show();
    Status(SensorLine('0', "N005.25", "N001.00", "00000"));
    ASSERT_DOUBLE_EQ(form2->Channels()[0].current, 5.25);
    Status(SensorLine('S', "N005.25", "N001.00", "00000"));
    EXPECT_EQ(Label("sLabel18"), QStringLiteral("Ошибка связи"));
    EXPECT_EQ(LiveTexts(), QStringList(9, QString()));
    EXPECT_EQ(form2->Channels()[0].current, kNoValue);
    EXPECT_EQ(form2->Channels()[1].current, kNoValue);
}

TEST_F(TestWindowTest, WhatDidNotArriveOfTheSensorLineIsNotShown)
{
    form2->show();
    const std::string full = SensorLine('0', "N005.25", "M001.50", "00000");
    // By the lengths in SensorLine, 66 characters are the 61 before the inputs, inputs 1 and 2 in
    // full, and the first character of input 3.
    Status(full.substr(0, 66) + "\r");  // inputs 1-3 only
    EXPECT_EQ(LiveTexts(),
              (QStringList{"Замкнут", "Замкнут", "Замкнут", "", "", "05.25", "", "01.50", "Выше максимального"}));
    // Sixteen characters end four characters into channel 2, so channel 2's texts and current
    // value are dropped while channel 1 still shows.
    Status(full.substr(0, 16) + "\r");  // channel 2 cut short, no inputs
    EXPECT_EQ(LiveTexts(), (QStringList{"", "", "", "", "", "05.25", "", "", ""}));
    EXPECT_EQ(form2->Channels()[1].current, kNoValue);

    // A reply without the unit's line leaves the edits as they were.
    Status("5001" + full.substr(4) + "D240315,17\r");
    EXPECT_EQ(Text("sEdit3"), QStringLiteral("05.25"));
}

// The first digit picks the key: 1 sets Shape5, sLabel17 and Timer3, while 0 sets Shape3, sLabel16
// and Timer2. The second digit gives green for 1 and red for 0, and Y or N gives the result text.
TEST_F(TestWindowTest, KeyRepliesLightTheLampAndShowTheResultForTenSeconds)
{
    form2->show();
    const struct {
        std::string body;
        const char* lamp;
        QColor color;
        const char* label;
        QString result;
        const char* timer;
    } cases[] = {
        {"RZCW11Y", "Shape5", kGreen, "sLabel17", "Выполненно", "Timer3"},
        {"RZCW10Y", "Shape5", kRed, "sLabel17", "Выполненно", "Timer3"},
        {"RZCW01N", "Shape3", kGreen, "sLabel16", "Не выполненно", "Timer2"},
        {"RZCW00Y", "Shape3", kRed, "sLabel16", "Выполненно", "Timer2"},
    };
    for (const auto& c : cases) {
        Reply(c.body);
        EXPECT_EQ(Lamp(c.lamp), c.color) << c.body;
        EXPECT_EQ(Label(c.label), c.result) << c.body;
        EXPECT_TRUE(In<QTimer>(c.timer)->isActive()) << c.body;
    }
    // Each timer clears only its own label and stops itself, so Timer2's tick leaves sLabel17
    // showing.
    form2->Timer2Timer();
    EXPECT_EQ(Label("sLabel16"), QString());
    EXPECT_EQ(Label("sLabel17"), QStringLiteral("Выполненно"));
    EXPECT_FALSE(In<QTimer>("Timer2")->isActive());
    form2->Timer3Timer();
    EXPECT_EQ(Label("sLabel17"), QString());
}

}  // namespace
}  // namespace rzk::test
