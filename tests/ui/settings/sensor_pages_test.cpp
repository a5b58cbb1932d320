// The sensor unit's pages in a plain page control of their own, as the test
// window holds them: the commands they queue, their checks and messages, how
// they apply the answers, and the coefficient calculation.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "protocol/recording_context.h"
#include "protocol/sensor_unit.h"
#include "ui/controls/alerts.h"
#include "ui/controls/mask_edit.h"
#include "ui/controls/qstring_print.h"
#include "ui/settings/fake_link.h"
#include "ui/settings/rzk65/sensor_pages.h"

namespace rzk::test::sensor {

// Fixture that builds a bare three-tab control, lets TSensorPages fill those tabs, and records
// every command the pages queue in pended instead of sending it. Tests then drive the pages by
// object name and read back what a button queued through Queued().
class SensorPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pageControl = std::make_unique<QTabWidget>();
        pageControl->setObjectName(QStringLiteral("sPageControl1"));
        // The width gives the discrete page room for its five selectors;
        // DiscreteSelectorsShowTheirLongestItemSideBySide checks that they fit inside their parent
        // side by side.
        pageControl->resize(580, 200);
        // The settings windows' font, which the test window gives its pages.
        QFont font(QStringLiteral("Verdana"));
        font.setPixelSize(13);
        pageControl->setFont(font);
        // The tabs are created empty and in this order: analog, discrete, calibration. The layout
        // test relies on index 1 being the discrete page.
        for (const char* caption : {"Аналоговые", "Дискретные", "Юстировка"})
            pageControl->addTab(new QWidget, QString::fromUtf8(caption));
        // The queue callback only appends the command text, so nothing reaches the link here. link
        // still supplies the shared state (decimalPoint), and channels is the table the pages read
        // from and fill in.
        pages = new TSensorPages(
            pageControl.get(), link, [this](const std::string& c) { pended.push_back(c); }, channels);
        // Several tests hide and show the control again to make the pages start anew, so it must
        // be shown once here first.
        pageControl->show();
    }

    // Searches the whole page control by object name. A missing widget fails the test with its
    // name, but nullptr is still returned to the caller.
    template <typename T = QWidget> T* Find(const char* name) const
    {
        T* w = pageControl->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    void Select(const char* box, int index) { Find<QComboBox>(box)->setCurrentIndex(index); }
    // Returns -1 when the box has no selection, which the write checks and the reset test rely on.
    int Index(const char* box) const { return Find<QComboBox>(box)->currentIndex(); }
    // Goes through the mask edit's SetText, so the mask applies as if typed. Shown then returns
    // the masked text, for example "01.234" for "1234", or "*****" for an empty value edit.
    void Put(const char* edit, const QString& value) { Find<TsMaskEdit>(edit)->SetText(value); }
    QString Shown(const char* edit) const { return Find<TsMaskEdit>(edit)->EditText(); }

    // The one command queued since the last call (empty when none).
    std::string Queued()
    {
        // Returns the single queued command, or an empty string when there is none. More than one
        // queued fails the EXPECT_LE, and the list is cleared either way so the next call starts
        // fresh.
        const std::string last = pended.size() == 1 ? pended.front() : std::string();
        EXPECT_LE(pended.size(), 1u);
        pended.clear();
        return last;
    }

    // Index -1 for channel, type or unit leaves that box unselected, which lets the write's own
    // checks report it. The four values go to the upper value, lower value and the two alarm
    // levels, in that order.
    void FillAnalog(int channel, int type, int unit, const std::array<QString, 4>& values)
    {
        Select("sComboBox3", channel);
        Select("sComboBox1", type);
        Select("sComboBox2", unit);
        const char* names[] = {"sMaskEdit1", "sMaskEdit2", "sMaskEdit3", "sMaskEdit4"};
        for (std::size_t i = 0; i < 4; ++i)
            Put(names[i], values[i]);
    }

    // Collects the messages the pages raise. Texts() lists them in order, and Clear() empties the
    // list between cases.
    AlertRecorder alerts;
    FakeLink link;
    AnalogChannelTable channels;
    std::vector<std::string> pended;
    std::unique_ptr<QTabWidget> pageControl;
    TSensorPages* pages = nullptr;
};

// Checks the fixed contents: 21 unit items, some with a trailing space and the last one empty. It
// also checks the type texts at indices 1 and 2, the passive/active order of every discrete
// selector, and the mask and five-character limit of the value edits.
TEST_F(SensorPagesTest, ListsAndMasksOfThePages)
{
    const QStringList units = {"A", "b", "C",  "d", "E", "F",  "П",  "Г", "U", "У", "H",
                               "h", "o", "u ", "п", "L", "c ", "r ", "°", "?", ""};
    QComboBox* unitBox = Find<QComboBox>("sComboBox2");
    ASSERT_EQ(unitBox->count(), units.size());
    for (int i = 0; i < units.size(); ++i)
        EXPECT_EQ(unitBox->itemText(i), units[i]) << i;
    QComboBox* typeBox = Find<QComboBox>("sComboBox1");
    ASSERT_EQ(typeBox->count(), 3);
    EXPECT_EQ(typeBox->itemText(1), QStringLiteral("0 - 5  мА"));
    EXPECT_EQ(typeBox->itemText(2), QStringLiteral("4 - 20 мА "));
    for (const char* name : {"sComboBox4", "sComboBox5", "sComboBox7", "sComboBox8", "sComboBox9"}) {
        EXPECT_EQ(Find<QComboBox>(name)->itemText(0), QStringLiteral("Пассивный")) << name;
        EXPECT_EQ(Find<QComboBox>(name)->itemText(1), QStringLiteral("Активный")) << name;
    }
    for (const char* name : {"sMaskEdit1", "sMaskEdit2", "sMaskEdit3", "sMaskEdit4"}) {
        EXPECT_EQ(Find<TsMaskEdit>(name)->EditMask(), QStringLiteral("#9CCC;0;*")) << name;
        EXPECT_EQ(Find<TsMaskEdit>(name)->maxLength(), 5) << name;
    }
    // The coefficient edit's mask supplies the leading zero and the point: four digits "1234" show
    // as "01.234".
    Put("sMaskEdit5", QStringLiteral("1234"));
    EXPECT_EQ(Shown("sMaskEdit5"), QStringLiteral("01.234"));
}

// Switches to the discrete tab so its layout is in effect, then checks each selector is wide
// enough for "Пассивный". It also checks each one lies inside its parent and starts to the right
// of the previous one.
TEST_F(SensorPagesTest, DiscreteSelectorsShowTheirLongestItemSideBySide)
{
    pageControl->setCurrentIndex(1);
    QRect previous;
    for (const char* name : {"sComboBox4", "sComboBox5", "sComboBox7", "sComboBox8", "sComboBox9"}) {
        QComboBox* box = Find<QComboBox>(name);
        const QFontMetrics metrics = box->fontMetrics();
        QStyleOptionComboBox option;
        option.initFrom(box);
        // Asking the style for the size of a combo with zero-width contents leaves only the frame
        // and arrow width. That is added to the text width to get the minimum box width.
        const int frame =
            box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, metrics.height()), box).width();
        EXPECT_GE(box->width(), metrics.horizontalAdvance(QStringLiteral("Пассивный")) + frame) << name;
        EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry())) << name;
        // previous is an invalid rectangle for the first box, so the ordering check starts with
        // the second.
        if (previous.isValid())
            EXPECT_GT(box->x(), previous.right()) << name;
        previous = box->geometry();
    }
}

TEST_F(SensorPagesTest, AnalogWriteChecksInOrderAndQueuesTheWireValues)
{
    struct Case {
        int channel, type, unit;
        std::array<QString, 4> values;
        QString message;    // empty: the write is queued
        std::string inner;  // what is queued
    };
    const std::array<QString, 4> good = {"+12.5", "-02.0", "+10.0", "+00.5"};
    // Worked case: channel index 0, type 2, unit 5 becomes "U1", "2", "05". Each value follows
    // with "+" written as "0": "+12.5" gives "012.5" and "-02.0" stays "-02.0". With no unit
    // selected (-1), the second case writes "19" in the unit place. The refusal cases follow the
    // order of the checks, one message each.
    const Case cases[] = {
        {0, 2, 5, good, {}, "#MRN000U1205012.5-02.0010.0000.5"},
        {1, 0, -1, good, {}, "#MRN000U2019012.5-02.0010.0000.5"},
        {-1, 2, 5, good, "Не выбран канал.", {}},
        {0, -1, 5, good, "Не указан тип датчика", {}},
        {0,
         2,
         5,
         {"+12.5", "-02.0", "+10.0", "+0.5"},
         "Предельные значения и аварийные уровни должны состоять из 5 символов",
         {}},
        {0,
         2,
         5,
         {"12.50", "-02.0", "+10.0", "+00.5"},
         "Первым символом в предельных значениях датчика должен быть знак \"+\" или \"-\" ",
         {}},
        {0,
         2,
         5,
         {"+1250", "-02.0", "+10.0", "+00.5"},
         "Предельные значения и аварийные уровни должны иметь знак \".\" точку ",
         {}},
        {0,
         2,
         5,
         {"+12.5", "+1.25", "+10.0", "+00.5"},
         "Знак \"точка\" должен быть расположен одинакого во всех введённых значениях",
         {}},
        {0, 2, 5, {"+12.5", "-0x.0", "+10.0", "+00.5"}, "Одно из значений уровня введено не правильно", {}},
        // An unfilled place inside: refused, never sent as "0 1.5".
        {0, 2, 5, {"+ 1.5", "-02.0", "+10.0", "+00.5"}, "Одно из значений уровня введено не правильно", {}},
    };
    // Each case only reports the first check that fails. alerts is cleared at the end so the next
    // case starts with no messages.
    for (const auto& c : cases) {
        FillAnalog(c.channel, c.type, c.unit, c.values);
        Click("sButton6");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
            EXPECT_EQ(Queued(), FrameSensorCommand(c.inner));
        } else {
            EXPECT_EQ(alerts.Texts(), QStringList{c.message});
            EXPECT_EQ(Queued(), "");
            // The edits keep what the user typed.
            EXPECT_EQ(Find<TsMaskEdit>("sMaskEdit1")->Text(), c.values[0]);
        }
        alerts.Clear();
    }
}

// sButton5 reads the analog channel picked in sComboBox3 (index 1 gives "u2"). sButton7 reads the
// discrete inputs ("u9"). sButton9 reads the coefficient of sComboBox6's channel ("d2"). With no
// channel picked, both channel reads give the same message and queue nothing.
TEST_F(SensorPagesTest, ReadsQueueTheirCommands)
{
    Select("sComboBox3", 1);
    Click("sButton5");
    EXPECT_EQ(Queued(), FrameSensorCommand("#MRN000u2"));
    Click("sButton7");
    EXPECT_EQ(Queued(), FrameSensorCommand("#MRN000u9"));
    Select("sComboBox6", 1);
    Click("sButton9");
    EXPECT_EQ(Queued(), FrameSensorCommand("#MRN000d2"));

    Select("sComboBox3", -1);
    Click("sButton5");
    Select("sComboBox6", -1);
    Click("sButton9");
    EXPECT_EQ(alerts.Texts(), (QStringList{"Не выбран канал", "Не выбран канал"}));
    EXPECT_EQ(Queued(), "");
}

// Worked answer: "u1" fills channel index 0, "2" the type, "05" the unit, then the upper value
// "012.3" and the others follow. The point at index 3 of the upper value sets decimalPoint to 3,
// and the trailing "A1" is not read as data.
TEST_F(SensorPagesTest, AnalogAnswerFillsThePageTheTableAndTheDecimalPoint)
{
    pages->ParseSensorChannelReply("~000u1205012.3-02.0010.0000.5A1");
    EXPECT_EQ(Index("sComboBox3"), 0);
    EXPECT_EQ(Index("sComboBox1"), 2);
    EXPECT_EQ(Index("sComboBox2"), 5);
    EXPECT_EQ(Shown("sMaskEdit1"), QStringLiteral("+12.3"));
    EXPECT_EQ(Shown("sMaskEdit2"), QStringLiteral("-02.0"));
    EXPECT_EQ(Shown("sMaskEdit4"), QStringLiteral("+00.5"));
    EXPECT_EQ(link.Shared().decimalPoint, 3);
    EXPECT_DOUBLE_EQ(channels[0].upper, 12.3);
    EXPECT_DOUBLE_EQ(channels[0].lower, -2.0);
    EXPECT_EQ(channels[0].sensorType, 2);

    // Channel 2 fills its own record and leaves the position alone.
    pages->ParseSensorChannelReply("~000u21190.500000.0000.0000.0");
    EXPECT_EQ(link.Shared().decimalPoint, 3);
    EXPECT_DOUBLE_EQ(channels[1].upper, 0.5);
    EXPECT_EQ(channels[1].sensorType, 1);
    EXPECT_DOUBLE_EQ(channels[0].upper, 12.3);

    // A cut-short or garbled upper value keeps the position, and the table
    // keeps the values it cannot read.
    for (const std::string garbled : {"~000u120501.3", "~000u1205", "~000u12050?2.3-02.0", "~000u1205 12.3"}) {
        pages->ParseSensorChannelReply(garbled);
        EXPECT_EQ(link.Shared().decimalPoint, 3) << garbled;
        EXPECT_DOUBLE_EQ(channels[0].upper, 12.3) << garbled;
    }
    // The lower value alone unreadable: the upper one is taken.
    pages->ParseSensorChannelReply("~000u120501.25-0?.0");
    EXPECT_EQ(link.Shared().decimalPoint, 2);
    EXPECT_DOUBLE_EQ(channels[0].upper, 1.25);
    EXPECT_DOUBLE_EQ(channels[0].lower, -2.0);
}

// The dispatch hands the pages the sensor unit's answers as they come from
// the device, checksum and all.
class PagesContext : public RecordingContext {
public:
    // Holds a reference to the pages, so a context must not outlive the fixture's pages. Each case
    // builds its own.
    explicit PagesContext(TSensorPages& pages) : pages_(pages) {}
    void ParseSensorChannelReply(const std::string& text) override { pages_.ParseSensorChannelReply(text); }
    void ParseCalibrationReply(const std::string& text) override { pages_.ParseCalibrationReply(text); }

private:
    TSensorPages& pages_;
};

// Sends whole and cut-short answers through the real dispatch with a correct checksum appended. A
// cut answer thus ends in two hex digits that must never be taken for value, unit or input
// characters.
TEST_F(SensorPagesTest, AnswersCutShortShowNoChecksumDigits)
{
    struct Case {
        std::string body;  // the frame without its checksum
        int decimalPoint;  // after the answer; it starts unknown (-1)
        std::vector<std::pair<const char*, QString>> shown;
    };
    // Each answer comes to pages that show +11.1 as the lower alarm value,
    // 02.000 as the coefficient and input 5 passive, and nothing else.
    const Case cases[] = {
        // Cut inside the upper value (checksum 02): no "01202", so no
        // decimal point and no value shown.
        {"$~000u1205012", -1, {{"sComboBox1", "4 - 20 мА "}, {"sComboBox2", "F"}, {"sMaskEdit1", "*****"}}},
        // Cut inside the coefficient (checksum 86): no "01.086".
        {"$~000d101.0", -1, {{"sEdit7", "02.000"}}},
        // Cut inside the lower alarm value (checksum A1): no "-0A1*".
        {"$~000u1205012.3-02.0015.0-0", 3, {{"sMaskEdit3", "+15.0"}, {"sMaskEdit4", "+11.1"}}},
        // Cut inside the unit: no unit chosen from a checksum digit, no error.
        {"$~000u120", -1, {{"sComboBox1", "4 - 20 мА "}, {"sComboBox2", ""}, {"sMaskEdit1", "*****"}}},
        // Cut after the second input: the others are not made active.
        {"$~000u901",
         -1,
         {{"sComboBox4", "Пассивный"}, {"sComboBox5", "Активный"}, {"sComboBox7", ""}, {"sComboBox9", "Пассивный"}}},
        // Whole answers are read as ever.
        {"$~000u1205012.3-02.0010.0000.5", 3, {{"sMaskEdit1", "+12.3"}, {"sMaskEdit4", "+00.5"}}},
        {"$~000d101.234", -1, {{"sEdit7", "01.234"}}},
        {"$~000u901101000",
         -1,
         {{"sComboBox4", "Пассивный"},
          {"sComboBox7", "Активный"},
          {"sComboBox8", "Пассивный"},
          {"sComboBox9", "Активный"}}},
    };
    for (const auto& c : cases) {
        pageControl->hide();
        pageControl->show();  // the pages start anew
        // decimalPoint is reset to -1 so a case that reads no upper value can show it was left
        // alone.
        link.Shared().decimalPoint = -1;
        Put("sMaskEdit4", QStringLiteral("+11.1"));
        Find<QLineEdit>("sEdit7")->setText(QStringLiteral("02.000"));
        Select("sComboBox9", 0);
        PagesContext context(*pages);
        // Appends the checksum's two hex digits, so the frame is one the dispatch accepts as
        // whole.
        const std::string frame = c.body + HexByte(Checksum(c.body));
        EXPECT_NO_THROW(HandleReply(frame, context)) << frame;
        EXPECT_EQ(link.Shared().decimalPoint, c.decimalPoint) << frame;
        for (const auto& [name, text] : c.shown) {
            QWidget* w = Find(name);
            QString got;
            // The mask edit is tried before QLineEdit because TsMaskEdit casts from QLineEdit and
            // would otherwise be read by its raw text. A widget of any other kind compares as an
            // empty string.
            if (auto* edit = qobject_cast<TsMaskEdit*>(w))
                got = edit->EditText();
            else if (auto* line = qobject_cast<QLineEdit*>(w))
                got = line->text();
            else if (auto* box = qobject_cast<QComboBox*>(w))
                got = box->currentText();
            EXPECT_EQ(got, text) << frame << " " << name;
        }
    }
    // Checked once after every case: no answer, cut or whole, may raise a message.
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

// The "x" in the type place throws EConvertError after the channel box has already moved to index
// 0. The type box keeps 1, and the edits, decimalPoint and the table entry are untouched, so
// parsing stops right after the channel.
TEST_F(SensorPagesTest, AnalogAnswerWithAGarbledTypeStopsAfterTheChannel)
{
    Select("sComboBox3", 1);
    Select("sComboBox1", 1);
    EXPECT_THROW(pages->ParseSensorChannelReply("~000u1x05012.3-02.0010.0000.5"), EConvertError);
    EXPECT_EQ(Index("sComboBox3"), 0);
    EXPECT_EQ(Index("sComboBox1"), 1);
    EXPECT_EQ(Shown("sMaskEdit1"), QStringLiteral("*****"));
    EXPECT_EQ(link.Shared().decimalPoint, -1);
    EXPECT_EQ(channels[0].upper, kNoValue);
}

TEST_F(SensorPagesTest, DiscreteAnswerAndWrite)
{
    // Trace of the second answer: the five places "0", "1", "2", " ", "0" give indices 0, 1, 1, 1,
    // 0. Upper-case "U" is accepted as well.
    pages->ParseSensorChannelReply("~000u9012x0000");
    // Any character but "0" is active.
    pages->ParseSensorChannelReply("~000U9012 0000");
    const char* boxes[] = {"sComboBox4", "sComboBox5", "sComboBox7", "sComboBox8", "sComboBox9"};
    const int expected[] = {0, 1, 1, 1, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Index(boxes[i]), expected[i]) << boxes[i];
    // Places "0", "1", "2", "0", "x" leave the first three as set and turn box 8 passive and box 9
    // active.
    pages->ParseSensorChannelReply("~000u90120x000");
    EXPECT_EQ(Index("sComboBox8"), 0);
    EXPECT_EQ(Index("sComboBox9"), 1);

    Click("sButton8");
    // Indices 0, 1, 1, 0, 1 are written as "01101" after "U9", followed by "000".
    EXPECT_EQ(Queued(), FrameSensorCommand("#MRN000U901101000"));
    Select("sComboBox8", -1);
    Click("sButton8");
    EXPECT_EQ(alerts.Texts(), QStringList{"Не все поля заполнены."});
    EXPECT_EQ(Queued(), "");
}

TEST_F(SensorPagesTest, CoefficientWriteNeedsEveryDigitPlace)
{
    // Only six characters of the coefficient are shown, so "01.2345F" shows as "01.234".
    pages->ParseCalibrationReply("~000d201.2345F");
    EXPECT_EQ(Find<QLineEdit>("sEdit7")->text(), QStringLiteral("01.234"));

    struct Case {
        QString digits;
        std::string inner;
    };
    // Only four digits with no gap are written, as "D1" plus the masked text. Fewer digits, a gap
    // or an empty edit give the same message and queue nothing.
    const Case cases[] = {
        {"1234", "#MRN000D101.234"},
        {"123", {}},
        {"1 23", {}},  // shown 01.*23
        {" 234", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        Put("sMaskEdit5", c.digits);
        Click("sButton10");
        EXPECT_EQ(Queued(), c.inner.empty() ? "" : FrameSensorCommand(c.inner)) << c.digits.toStdString();
        EXPECT_EQ(alerts.Texts(), c.inner.empty() ? QStringList{"Коэффициент указан не правильно!"} : QStringList())
            << c.digits.toStdString();
        alerts.Clear();
    }
}

// Both channels have the same upper and lower values but different types and currents, so the two
// results can only differ through each channel's own reading. Nothing is queued by the
// calculation.
TEST_F(SensorPagesTest, CalculationUsesTheChannelsOwnReadings)
{
    // Channel 1 read as 4-20 mA, channel 2 as 0-5 mA; the analog page shows
    // channel 2 when channel 1 is calibrated.
    pages->ParseSensorChannelReply("~000u12050100.0000.0010.0000.5");
    pages->ParseSensorChannelReply("~000u21050100.0000.0010.0000.5");
    channels[0].current = 75;
    channels[1].current = 25;
    pages->ParseCalibrationReply("~000d101.000");

    Select("sComboBox6", 0);
    Click("sButton11");
    EXPECT_EQ(Shown("sMaskEdit5"), QStringLiteral("01.333"));
    Select("sComboBox6", 1);
    Click("sButton11");
    EXPECT_EQ(Shown("sMaskEdit5"), QStringLiteral("00.500"));
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
    EXPECT_EQ(Queued(), "");  // only the write sends
}

TEST_F(SensorPagesTest, CalculationRefusalsKeepTheCoefficientEdit)
{
    struct Case {
        const char* channelReply;  // for channel 1, or nullptr for none
        double current;
        const char* coefficient;
        QString message;
    };
    // Each case gets past the checks before it and fails on one, so the list follows the order of
    // the calculation's checks. The shortened channel replies still carry enough to fill type and
    // limits.
    const Case cases[] = {
        {"~000u12050100.0000.", 50, "", "Не прочитан коэффициент прибора!"},
        {"~000u12050100.0000.", kNoValue, "01.000", "Нет текущих данных"},
        {nullptr, 50, "01.000", "Нет уставок"},
        {"~000u12050100.0100.", 50, "01.000", "Верхнее и нижнее значения датчика совпадают: коэффициент не рассчитать"},
        {"~000u10050100.0000.", 50, "01.000", "Датчик канала отключен: коэффициент не рассчитать"},
        {"~000u11050100.0000.", 100, "09.000", "Рассчитанный коэффициент вне пределов от 0 до 9.999"},
    };
    for (const auto& c : cases) {
        pageControl->hide();
        pageControl->show();  // the pages and the channels' sensor types start anew
        // The table entry is cleared as well as the pages, so a case without a channel reply has
        // no limits.
        channels[0] = AnalogChannel{};
        if (c.channelReply)
            pages->ParseSensorChannelReply(c.channelReply);
        channels[0].current = c.current;
        Find<QLineEdit>("sEdit7")->setText(QString::fromLatin1(c.coefficient));
        Put("sMaskEdit5", QStringLiteral("1234"));
        Click("sButton11");
        EXPECT_EQ(alerts.Texts(), QStringList{c.message}) << c.message.toStdString();
        // A refused calculation leaves the coefficient edit showing what was put in before.
        EXPECT_EQ(Shown("sMaskEdit5"), QStringLiteral("01.234")) << c.message.toStdString();
        alerts.Clear();
    }
    // Limits known but no type read for the channel (the table filled by
    // another way than this page's read).
    channels[0] = {50, 100, 0, -1};
    Find<QLineEdit>("sEdit7")->setText(QStringLiteral("01.000"));
    Select("sComboBox1", 2);
    Click("sButton11");
    EXPECT_EQ(alerts.Texts(), QStringList{"Не прочитан тип датчика канала"});
}

// After answers and user choices, hide and show clear the type, unit and discrete boxes to -1 and
// put both channel selectors back at 0. They also empty every edit and reset both channels'
// sensorType in the shared table to -1.
TEST_F(SensorPagesTest, ShowingThePagesResetsThem)
{
    pages->ParseSensorChannelReply("~000u1105012.3-02.0010.0000.5");
    pages->ParseSensorChannelReply("~000u2205012.3-02.0010.0000.5");
    pages->ParseSensorChannelReply("~000u9111110000");
    pages->ParseCalibrationReply("~000d201.234");
    Select("sComboBox6", 1);
    Put("sMaskEdit5", QStringLiteral("1234"));
    pageControl->hide();
    pageControl->show();
    for (const char* box :
         {"sComboBox1", "sComboBox2", "sComboBox4", "sComboBox5", "sComboBox7", "sComboBox8", "sComboBox9"})
        EXPECT_EQ(Index(box), -1) << box;
    EXPECT_EQ(Index("sComboBox3"), 0);
    EXPECT_EQ(Index("sComboBox6"), 0);
    for (const char* edit : {"sMaskEdit1", "sMaskEdit2", "sMaskEdit3", "sMaskEdit4", "sMaskEdit5"})
        EXPECT_EQ(Find<TsMaskEdit>(edit)->Text(), QString()) << edit;
    EXPECT_EQ(Find<QLineEdit>("sEdit7")->text(), QString());
    EXPECT_EQ(channels[0].sensorType, -1);
    EXPECT_EQ(channels[1].sensorType, -1);
}

}  // namespace rzk::test::sensor
