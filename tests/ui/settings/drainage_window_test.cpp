// The drainage window (TForm5, block "brn") with the program's windows as
// start-up creates them and a device on a pseudo-terminal: its layout, the
// reset on showing, the read, how a reply fills the controls and how the
// controls make the write, and the entries that stop a write.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <vector>

#include "ui/main/main_window_fixture.h"
#include "ui/settings/drainage/drainage_window.h"

namespace rzk::test {
namespace {

// The level edits, rows 1-7 (minimum, maximum), then the emergency row.
const std::vector<std::pair<const char*, const char*>> kLevelRows = {
    {"sMaskEdit1", "sMaskEdit2"},   {"sMaskEdit5", "sMaskEdit4"},   {"sMaskEdit7", "sMaskEdit6"},
    {"sMaskEdit9", "sMaskEdit8"},   {"sMaskEdit11", "sMaskEdit10"}, {"sMaskEdit13", "sMaskEdit12"},
    {"sMaskEdit15", "sMaskEdit14"}, {"sMaskEdit17", "sMaskEdit16"},
};
// Recipient boxes for phone numbers 1 to 5 in order: "<sms>2;4" checks the second and fourth, and
// a write names the numbers of the boxes checked.
const char* const kSmsBoxes[] = {"sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5", "sCheckBox6"};

// The body of a "brn" reply: "f" answers a read, "F" a write.
std::string BlockBody(const std::string& fields, char code = 'f')
{
    // For example BlockBody("<enable>1\r") is "RZCf<brn><enable>1\r</brn>"; with code 'F' the same
    // body answers a write.
    return std::string("RZC") + code + "<brn>" + fields + "</brn>";
}

// A whole block as the device sends it.
const std::string kFullBlock = "<enable>1\r<level>1230;4560\r<level>50;0\r<level>70;\r<lowEmerg>20\r<hiEmerg>9990\r"
                               "<water_hammer>12\r<sms>2;4\r<auto>101\r<channel>1\r<rot>1\r";

// Uses the drainage window the program created at start-up, so replies reach it through the
// program's own dispatch.
class DrainageWindowTest : public MainWindowTest {
public:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Known, so that a device-table reply asks the sensor unit nothing.
        form->Shared().decimalPoint = 0;
        // Owned by the program; the fixture keeps only a pointer.
        form5 = &program->Drainage();
        ASSERT_NE(form5, nullptr);
    }

    // A control of the drainage window (the main window has controls of the same names).
    template <typename T = QWidget> T* In(const char* name) const
    {
        // Searched among the drainage window's descendants only, so a main-window control of the
        // same name is never picked.
        T* w = form5->findChild<T*>(QString::fromLatin1(name));
        // A missing control is reported with its name, and a null pointer is returned to the
        // caller.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TsMaskEdit* Level(const char* name) const { return In<TsMaskEdit>(name); }
    QCheckBox* Check(const char* name) const { return In<QCheckBox>(name); }
    QRadioButton* Radio(const char* name) const { return In<QRadioButton>(name); }
    QLineEdit* WaterHammer() const { return In<QLineEdit>("sEdit1"); }
    // The check list whose marks make the <auto> field.
    QListWidget* Units() const { return In<QListWidget>("sCheckListBox1"); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }

    // Shown before the port opens: the telephone refresh goes nowhere.
    void ShowClosed() { form5->show(); }
    // Shown, then the port opened: the window's requests reach the device.
    void ShowOpen()
    {
        // The show comes first, so its number refresh goes into the closed port and is not the
        // first command NextCommand reads.
        ShowClosed();
        OpenPort();
    }

    // A reply for the drainage window, as the dispatch hands it over.
    void Answer(const std::string& fields, char code = 'f')
    {
        // Made the active window first, as a read from this window leaves it, so the reply is
        // handed to this window.
        form->Shared().activeWindow = kDrainageWindow;
        Reply(BlockBody(fields, code));
    }

    // A device table whose units 012, 034 and 056 are "Кордак 3М" (type 0)
    // and 000 is a sensor unit; the list holds the three while shown.
    void ListUnits(std::initializer_list<bool> marks)
    {
        // A device-table reply; it fills the list only while the window is shown, so callers show
        // the window first.
        Reply("RZSc04001220000250342"
              "00562");
        ASSERT_EQ(Units()->count(), 3);
        int i = 0;
        // Marks go to the items in list order; every caller gives three.
        for (const bool mark : marks)
            Units()->item(i++)->setCheckState(mark ? Qt::Checked : Qt::Unchecked);
    }
    std::string UnitMarks() const
    {
        // One character per item, '1' for checked, for example "101".
        std::string marks;
        for (int i = 0; i < Units()->count(); ++i)
            marks += Units()->item(i)->checkState() == Qt::Checked ? '1' : '0';
        return marks;
    }

    std::string SmsChecked() const
    {
        std::string boxes;
        for (const char* name : kSmsBoxes)
            boxes += Check(name)->isChecked() ? '1' : '0';
        return boxes;
    }
    std::vector<QString> LevelTexts() const
    {
        // Sixteen texts: rows 1 to 7 as minimum then maximum, then the emergency minimum and
        // maximum.
        std::vector<QString> texts;
        for (const auto& [minimum, maximum] : kLevelRows) {
            texts.push_back(Level(minimum)->Text());
            texts.push_back(Level(maximum)->Text());
        }
        return texts;
    }
    void SetRow(std::size_t row, const QString& minimum, const QString& maximum)
    {
        // The row is counted from 0, so row 0 is "строка 1" in the messages.
        Level(kLevelRows[row].first)->SetText(minimum);
        Level(kLevelRows[row].second)->SetText(maximum);
    }

    // "Установить" and what reached the device; a sent write is confirmed
    // with a bare "F" answer so that the next exchange may start.
    std::string Write()
    {
        Press("sButton2");
        const std::string sent = NextCommand();
        device.Reply("RZCFY");
        EXPECT_TRUE(DeviceEnd::WaitFor([&] { return form->Link().State() == LinkState::Idle; }));
        return sent;
    }
    // "Установить" stops with the given message and sends nothing.
    void ExpectWriteStopped(const QString& message)
    {
        alerts.Clear();
        Press("sButton2");
        ExpectNothingSent();
        ASSERT_EQ(alerts.All().size(), 1) << alerts.Texts().join(" | ").toStdString();
        // An input error, told apart from the application error that a failed number conversion
        // raises.
        EXPECT_EQ(alerts.All().front().kind, AlertKind::InputError);
        EXPECT_EQ(alerts.Last(), message);
    }

    TForm5* form5 = nullptr;
};

// ------------------------------------------------------------------ layout

TEST_F(DrainageWindowTest, LayoutHasEveryControlWithItsCaptionInItsPlace)
{
    EXPECT_EQ(form5->windowTitle(), QStringLiteral("Настройка режима дренажа"));
    EXPECT_EQ(form5->minimumSize(), form5->maximumSize());  // fixed size

    const std::vector<std::pair<const char*, QString>> captions = {
        {"sCheckBox1", QStringLiteral("Включить режим дренажа")},
        {"sCheckBox7", QStringLiteral("Включить ротацию")},
        {"sRadioButton1", QStringLiteral("1 канал")},
        {"sRadioButton2", QStringLiteral("2 канал")},
        {"sButton1", QStringLiteral("Прочитать")},
        {"sButton2", QStringLiteral("Установить")},
        {"sButton3", QStringLiteral("Выход")},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(In<QAbstractButton>(name)->text(), caption) << name;
    // The recipient boxes carry no caption of their own.
    for (const char* name : kSmsBoxes)
        EXPECT_TRUE(Check(name)->text().isEmpty()) << name;

    // All labels at any depth, so captions inside the group boxes are counted too.
    QStringList labels;
    for (const QLabel* label : form5->findChildren<QLabel*>())
        labels << label->text();
    for (const QString& text :
         {QStringLiteral("Выбор аналогового входа "), QStringLiteral("Время гидроудара"), QStringLiteral("сек."),
          QStringLiteral("Управляющие уровни"), QStringLiteral("Аварийные уровни")})
        EXPECT_EQ(labels.count(text), 1) << text.toStdString();
    EXPECT_EQ(labels.count(QStringLiteral("Мин.")), 2);
    EXPECT_EQ(labels.count(QStringLiteral("Макс.")), 2);

    // The rows run top to bottom in their order, minimum left of maximum;
    // every control lies inside the window.
    int lastTop = -1;
    // lastTop holds the previous row's bottom, so each row must start below the whole row above
    // it.
    for (const auto& [minimum, maximum] : kLevelRows) {
        const QRect low = Level(minimum)->geometry();
        const QRect high = Level(maximum)->geometry();
        EXPECT_EQ(low.top(), high.top()) << minimum;
        EXPECT_LT(low.right(), high.left()) << minimum;
        EXPECT_GT(low.top(), lastTop) << minimum;
        lastTop = low.bottom();
    }
    // The unit list sits below the group box.
    EXPECT_GT(Units()->geometry().top(), In<QWidget>("sGroupBox1")->geometry().bottom());
    // Direct children only; the window has a fixed size, so a child reaching past its edge would
    // be cut off.
    for (const QWidget* w : form5->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(form5->rect().contains(w->geometry())) << w->objectName().toStdString();
    }

    // Created empty: the numbers and the units come from the main window.
    for (const QLabel* label : form5->NumberLabels())
        EXPECT_TRUE(label->text().isEmpty());
    EXPECT_EQ(Units()->count(), 0);
}

// ----------------------------------------------------------- show and read

TEST_F(DrainageWindowTest, ShowingResetsTheControlsAndRefreshesTheNumbers)
{
    // The controls are filled while the port is closed, so that the reset on the next show has
    // something to clear.
    ShowClosed();
    Answer(kFullBlock);
    ASSERT_TRUE(Check("sCheckBox1")->isChecked());
    form5->hide();

    // This time the port is opened before the show, so the show's number refresh reaches the
    // device.
    OpenPort();
    // Set to drainage to show that the show makes the main window active again.
    form->Shared().activeWindow = kDrainageWindow;
    form5->show();
    EXPECT_EQ(NextCommand(), "!RZSf");
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);

    // Both channel buttons come back unchecked: after a reset no channel is chosen.
    for (const char* name : {"sCheckBox1", "sCheckBox7", "sCheckBox2", "sCheckBox3", "sCheckBox4", "sCheckBox5",
                             "sCheckBox6", "sRadioButton1", "sRadioButton2"})
        EXPECT_FALSE(In<QAbstractButton>(name)->isChecked()) << name;
    EXPECT_TRUE(WaterHammer()->text().isEmpty());
    for (const QString& text : LevelTexts())
        EXPECT_TRUE(text.isEmpty());
}

TEST_F(DrainageWindowTest, LevelMasksFollowTheDecimalPointAtEveryReset)
{
    // With a position from 1 to 4 the mask has three digit places and a comma at that place,
    // counted from 1 (3 gives "99,9"); 0 and -1 give four digit places and no comma.
    const std::vector<std::pair<int, QString>> masks = {
        {-1, QStringLiteral("9999;0;*")}, {0, QStringLiteral("9999;0;*")}, {1, QStringLiteral(",999;0;*")},
        {2, QStringLiteral("9,99;0;*")},  {3, QStringLiteral("99,9;0;*")}, {4, QStringLiteral("999,;0;*")},
    };
    for (const auto& [position, mask] : masks) {
        // Shown ...
        form5->hide();
        // Changed while hidden, so the next show builds the masks from it.
        form->Shared().decimalPoint = position;
        form5->show();
        for (const auto& [minimum, maximum] : kLevelRows) {
            EXPECT_EQ(Level(minimum)->EditMask(), mask) << position << " " << minimum;
            EXPECT_EQ(Level(maximum)->EditMask(), mask) << position << " " << maximum;
        }
        // ... and before a received block is applied.
        form->Shared().decimalPoint = position == 3 ? 1 : 3;
        // Any block resets the controls first, and that reset rebuilds the masks from the current
        // position.
        Answer("<enable>1\r");
        EXPECT_EQ(Level("sMaskEdit16")->EditMask(),
                  position == 3 ? QStringLiteral(",999;0;*") : QStringLiteral("99,9;0;*"))
            << position;
    }
}

TEST_F(DrainageWindowTest, ReadAsksForTheBlockAndTheButtonsWaitForTheAnswer)
{
    ShowOpen();
    Press("sButton1");
    // The read makes the drainage window active, so its answer is routed here; both exchange
    // buttons stay locked until the answer comes, while Exit stays usable.
    EXPECT_EQ(NextCommand(), "!RZCf<brn>");
    EXPECT_EQ(form->Shared().activeWindow, kDrainageWindow);
    EXPECT_FALSE(In<QPushButton>("sButton1")->isEnabled());
    EXPECT_FALSE(In<QPushButton>("sButton2")->isEnabled());
    EXPECT_TRUE(In<QPushButton>("sButton3")->isEnabled());

    // Sent straight from the device end, so it arrives asynchronously and the test waits for the
    // window to unlock.
    device.Reply(BlockBody(kFullBlock));
    EXPECT_TRUE(DeviceEnd::WaitFor([&] { return In<QPushButton>("sButton2")->isEnabled(); }));
    EXPECT_TRUE(In<QPushButton>("sButton1")->isEnabled());
    EXPECT_TRUE(Check("sCheckBox1")->isChecked());
}

TEST_F(DrainageWindowTest, ExitClosesTheWindow)
{
    ShowClosed();
    Press("sButton3");
    EXPECT_FALSE(form5->isVisible());
}

// ------------------------------------------------------------------- apply

TEST_F(DrainageWindowTest, ReplyFillsEveryControl)
{
    ShowClosed();
    // The middle unit is marked, so the block's "101" has to change all three marks.
    ListUnits({false, true, false});
    Answer(kFullBlock);

    EXPECT_TRUE(Check("sCheckBox1")->isChecked());
    EXPECT_TRUE(Check("sCheckBox7")->isChecked());
    EXPECT_TRUE(Radio("sRadioButton1")->isChecked());
    EXPECT_FALSE(Radio("sRadioButton2")->isChecked());
    EXPECT_EQ(WaterHammer()->text(), QStringLiteral("12"));
    // Three rows from the top; "50;0" and "70;" have no maximum.
    const std::vector<QString> levels = {"123", "456", "005", "", "007", "", "",    "",
                                         "",    "",    "",    "", "",    "", "002", "999"};
    // Each wire value loses its last digit and is padded to three: 1230 shows 123, 50 shows 005,
    // hiEmerg 9990 shows 999; "70;" leaves the maximum empty.
    EXPECT_EQ(LevelTexts(), levels);
    // "<sms>2;4" checks the second and fourth boxes.
    EXPECT_EQ(SmsChecked(), "01010");
    // "<auto>101" marks the first and last units.
    EXPECT_EQ(UnitMarks(), "101");
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(DrainageWindowTest, FieldValuesMapToTheirControls)
{
    struct Case {
        std::string fields;
        std::string sms;  // boxes 1-5
        bool channel1;    // "1 канал" selected, else "2 канал"
        bool enabled;
        bool rotation;
    };
    // Only "1" checks enable and rotation or selects channel 1; 0, 2 or empty leaves the boxes
    // clear and selects channel 2. A recipient is a number from 1 to 5: 0 and 7 name no box, "3"
    // alone none, "3;3" one box.
    const std::vector<Case> cases = {
        {"<enable>1\r<sms>2;4\r<channel>2\r<rot>1\r", "01010", false, true, true},
        {"<enable>0\r<sms>0;7\r<channel>0\r<rot>0\r", "00000", false, false, false},
        {"<enable>2\r<sms>3\r<channel>\r<rot>2\r", "00000", false, false, false},
        {"<enable>\r<sms>5;1\r<channel>1\r<rot>\r", "10001", true, false, false},
        {"<sms>3;3\r", "00100", false, false, false},
        // A part that is no number: no recipient, but the fields after it
        // still apply.
        {"<enable>1\r<sms>a;2\r<channel>1\r<rot>1\r", "00000", true, true, true},
        {"<enable>1\r<sms>2;x\r<channel>1\r<rot>1\r", "00000", true, true, true},
    };
    ShowClosed();
    for (const auto& c : cases) {
        // All boxes are checked before each answer, so the block's reset must clear every box its
        // <sms> does not name.
        for (const char* name : kSmsBoxes)
            Check(name)->setChecked(true);
        Answer(c.fields);
        EXPECT_EQ(SmsChecked(), c.sms) << c.fields;
        EXPECT_EQ(Radio("sRadioButton1")->isChecked(), c.channel1) << c.fields;
        EXPECT_EQ(Radio("sRadioButton2")->isChecked(), !c.channel1) << c.fields;
        EXPECT_EQ(Check("sCheckBox1")->isChecked(), c.enabled) << c.fields;
        EXPECT_EQ(Check("sCheckBox7")->isChecked(), c.rotation) << c.fields;
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

TEST_F(DrainageWindowTest, AutoMarksSetTheItemsTheFieldReaches)
{
    struct Case {
        std::string autoUnits;
        std::string marks;  // starting from "010"
    };
    // A '0' clears an item and '1' or '2' marks it; characters past the third item are ignored and
    // items past the field's end keep their marks, so "1" turns "010" into "110" and an empty
    // field changes nothing.
    const std::vector<Case> cases = {
        {"11111", "111"}, {"000", "000"}, {"1", "110"}, {"", "010"}, {"2x0", "110"},
    };
    ShowClosed();
    for (const auto& c : cases) {
        // Listing again restores the starting marks "010" before each case.
        ListUnits({false, true, false});
        Answer("<auto>" + c.autoUnits + "\r");
        EXPECT_EQ(UnitMarks(), c.marks) << c.autoUnits;
    }
    // A non-number "<sms>" does not keep the marks from being set.
    ListUnits({false, false, false});
    Answer("<sms>;\r<auto>111\r");
    EXPECT_EQ(UnitMarks(), "111");
}

TEST_F(DrainageWindowTest, LevelRowsFillFromTheTopWithTheirWireValues)
{
    struct Case {
        std::string levels;         // "<level>" values, one per entry
        std::vector<QString> rows;  // minimum and maximum of rows 1-7
    };
    // Pads the expected texts with empty ones up to the fourteen of rows 1 to 7.
    auto rows = [](std::vector<QString> filled) {
        filled.resize(14);
        return filled;
    };
    // Each value drops its last digit and is padded to three: 100 shows 010, 0 empty, 00 000. An
    // entry without ';' still takes its row, left empty, so the next entry fills row 2.
    const std::vector<Case> cases = {
        {"<level>1230;4560\r", rows({"123", "456"})},
        {"<level>50;0\r", rows({"005", ""})},
        {"<level>50;\r", rows({"005", ""})},
        {"<level>;\r", rows({"", ""})},
        {"<level>0;00\r", rows({"", "000"})},
        {"<level>12340\r<level>10;20\r", rows({"", "", "001", "002"})},  // no ";": the row stays empty
        {"<level>10;20\r<level>30;40\r<level>50;60\r<level>70;80\r<level>90;100\r<level>110;120\r<level>130;140\r"
         "<level>150;160\r",
         rows({"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011", "012", "013", "014"})},
    };
    ShowClosed();
    for (const auto& c : cases) {
        // Each answer is a whole block, so rows it does not name come back empty.
        Answer(c.levels);
        std::vector<QString> shown = LevelTexts();
        // Cut to rows 1 to 7, so only those are compared, whatever the eighth entry did.
        shown.resize(14);
        EXPECT_EQ(shown, c.rows) << c.levels;
    }
}

TEST_F(DrainageWindowTest, WriteAnswerWithoutTheBlockKeepsTheEntries)
{
    ShowClosed();
    // Entries changed by hand after the block, to see whether a write answer overwrites them.
    ListUnits({true, false, true});
    Answer(kFullBlock);
    Check("sCheckBox3")->setChecked(false);
    WaterHammer()->setText(QStringLiteral("30"));
    SetRow(4, QStringLiteral("011"), QStringLiteral("022"));

    // A bare write confirmation carries no block and leaves every entry as the user left it.
    Answer("Y", 'F');
    EXPECT_TRUE(Check("sCheckBox1")->isChecked());
    EXPECT_TRUE(Radio("sRadioButton1")->isChecked());
    EXPECT_EQ(WaterHammer()->text(), QStringLiteral("30"));
    EXPECT_EQ(Level("sMaskEdit11")->Text(), QStringLiteral("011"));
    EXPECT_EQ(Level("sMaskEdit1")->Text(), QStringLiteral("123"));
    EXPECT_EQ(SmsChecked(), "00010");
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();

    // A write answer that carries the block is applied as a read answer.
    Answer("<enable>0\r<level>10;20\r<channel>2\r", 'F');
    EXPECT_FALSE(Check("sCheckBox1")->isChecked());
    EXPECT_TRUE(Radio("sRadioButton2")->isChecked());
    EXPECT_TRUE(WaterHammer()->text().isEmpty());
    EXPECT_EQ(Level("sMaskEdit1")->Text(), QStringLiteral("001"));
    EXPECT_TRUE(Level("sMaskEdit11")->Text().isEmpty());
}

TEST_F(DrainageWindowTest, LevelThatTheEditCannotShowLeavesTheControlsAsTheyWere)
{
    struct Case {
        int decimalPoint;
        std::string fields;
    };
    // A level must fit the edit once its last digit is dropped: 12340 gives 1234, four digits for
    // three places at position 4; 123450 gives 12345, five digits for four places at position 0. A
    // letter, a sign or a blank is refused too.
    const std::vector<Case> cases = {
        {4, "<level>12340;100\r"},   // four digits, three places
        {0, "<level>123450;100\r"},  // five digits, four places
        {0, "<lowEmerg>1a0\r"},     {0, "<hiEmerg>-50\r"}, {0, "<level>100;4 0\r"},
    };
    ShowClosed();
    for (const auto& c : cases) {
        form->Shared().decimalPoint = c.decimalPoint;
        // Fills the controls, so that a refused block can be seen to leave them as they were.
        Answer(kFullBlock);
        alerts.Clear();
        // The bad field sits between fields that alone would change the controls, so the whole
        // block is checked before any of it is applied.
        Answer("<enable>0\r" + c.fields + "<channel>2\r");
        EXPECT_EQ(alerts.Texts(), QStringList{QStringLiteral("Ошибка при получении данных!")}) << c.fields;
        EXPECT_TRUE(Check("sCheckBox1")->isChecked()) << c.fields;
        EXPECT_TRUE(Radio("sRadioButton1")->isChecked()) << c.fields;
        EXPECT_EQ(Level("sMaskEdit1")->Text(), QStringLiteral("123")) << c.fields;
    }
}

// ------------------------------------------------------------------- write

TEST_F(DrainageWindowTest, WriteSendsEveryFieldInBlockOrder)
{
    ShowOpen();
    // Units 1 and 3 marked make "<auto>101".
    ListUnits({true, false, true});
    Check("sCheckBox1")->setChecked(true);
    Check("sCheckBox7")->setChecked(false);
    Radio("sRadioButton1")->setChecked(true);
    WaterHammer()->setText(QStringLiteral("012"));
    SetRow(0, QStringLiteral("123"), QStringLiteral("456"));
    SetRow(2, QStringLiteral("045"), QStringLiteral("000"));  // row 2 empty: left out
    // Row 7: 1 is written as 10 and 9999 as 99990.
    SetRow(6, QStringLiteral("1"), QStringLiteral("9999"));
    // The emergency minimum 002 goes out as 20; the emergency maximum stays empty and is written
    // empty.
    Level("sMaskEdit17")->SetText(QStringLiteral("002"));
    // The boxes for numbers 2 and 5, written as "<sms>2;5".
    Check("sCheckBox3")->setChecked(true);
    Check("sCheckBox6")->setChecked(true);

    // Each typed level is read as a whole number and written with a 0 appended: 045 becomes 450,
    // 000 becomes 00. An empty row is left out, so row 3 is written second.
    EXPECT_EQ(Write(), "!RZCF<brn><enable>1\r<level>1230;4560\r<level>450;00\r<level>10;99990\r<lowEmerg>20\r"
                       "<hiEmerg>\r<water_hammer>012\r<sms>2;5\r<auto>101\r<channel>1\r<rot>0\r</brn>");
    // The write keeps the drainage window active for its answer.
    EXPECT_EQ(form->Shared().activeWindow, kDrainageWindow);
    // The bare confirmation left the entries as they were.
    EXPECT_EQ(Level("sMaskEdit1")->Text(), QStringLiteral("123"));
}

TEST_F(DrainageWindowTest, WrittenChoicesOfRecipientsChannelAndTime)
{
    struct Case {
        std::string boxes;  // recipient boxes 1-5 checked
        int channel;        // 0 none, 1, 2
        QString waterHammer;
        std::string expected;  // the part of the write from "<water_hammer>" to "<auto>"
    };
    // Recipients are the numbers of the first two checked boxes, with 0 where fewer are checked:
    // five checked give 1;2, box 3 alone gives 3;0. No channel chosen writes channel 2, the time
    // goes out as typed (007 included), and <auto> is empty with no units listed.
    const std::vector<Case> cases = {
        {"00000", 0, "", "<water_hammer>\r<sms>0;0\r<auto>\r<channel>2\r"},
        {"11111", 1, "12", "<water_hammer>12\r<sms>1;2\r<auto>\r<channel>1\r"},
        {"00100", 2, "5", "<water_hammer>5\r<sms>3;0\r<auto>\r<channel>2\r"},
        {"11010", 2, "0", "<water_hammer>0\r<sms>1;2\r<auto>\r<channel>2\r"},
        {"00001", 1, "007", "<water_hammer>007\r<sms>5;0\r<auto>\r<channel>1\r"},
    };
    ShowOpen();
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < 5; ++i)
            Check(kSmsBoxes[i])->setChecked(c.boxes[i] == '1');
        // An auto-exclusive button cannot be unchecked with setChecked(false), so exclusivity is
        // turned off to allow the case where neither is chosen.
        Radio("sRadioButton1")->setAutoExclusive(false);
        Radio("sRadioButton2")->setAutoExclusive(false);
        Radio("sRadioButton1")->setChecked(c.channel == 1);
        Radio("sRadioButton2")->setChecked(c.channel == 2);
        WaterHammer()->setText(c.waterHammer);
        const std::string sent = Write();
        EXPECT_NE(sent.find(c.expected), std::string::npos) << c.boxes << " " << sent;
    }
}

TEST_F(DrainageWindowTest, LevelsWithoutACommaKeepTheirTypedDigits)
{
    // Position 0 gives four digit places and no comma, so a partly filled level is accepted.
    form->Shared().decimalPoint = 0;
    ShowOpen();
    SetRow(0, QStringLiteral("12"), QStringLiteral("0045"));
    Level("sMaskEdit16")->SetText(QStringLiteral("000"));
    const std::string sent = Write();
    // 12 goes out as 120, 0045 as 450 and the emergency maximum 000 as 00; the empty emergency
    // minimum is written empty.
    EXPECT_NE(sent.find("<level>120;450\r<lowEmerg>\r<hiEmerg>00\r"), std::string::npos) << sent;

    // A blank between the digits is no whole number: the conversion error, nothing sent.
    alerts.Clear();
    SetRow(0, QStringLiteral("1 3"), QStringLiteral("4"));
    Press("sButton2");
    ExpectNothingSent();
    ASSERT_EQ(alerts.All().size(), 1);
    // The kind is Application, unlike the input errors that the checks before sending raise.
    EXPECT_EQ(alerts.All().front().kind, AlertKind::Application);
    EXPECT_EQ(alerts.Last(), QStringLiteral("'1 3' не является допустимым целым числом"));
}

TEST_F(DrainageWindowTest, EntriesThatStopTheWrite)
{
    struct Case {
        int decimalPoint;
        std::function<void(DrainageWindowTest&)> enter;
        QString message;
    };
    // The water hammer time must be a whole number: a letter or a decimal point stops the write.
    const std::vector<Case> cases = {
        {0, [](DrainageWindowTest& t) { t.WaterHammer()->setText(QStringLiteral("1a")); },
         QStringLiteral("Неправильно указано время гидроудара!")},
        {0, [](DrainageWindowTest& t) { t.WaterHammer()->setText(QStringLiteral("1.5")); },
         QStringLiteral("Неправильно указано время гидроудара!")},
        // One level of a row: the row is not dropped, which would move the
        // rows below it up on read-back.
        {0, [](DrainageWindowTest& t) { t.SetRow(1, QStringLiteral("12"), QString()); },
         QStringLiteral("Не указан максимальный управляющий уровень в строке 2!")},
        {0, [](DrainageWindowTest& t) { t.SetRow(6, QString(), QStringLiteral("12")); },
         QStringLiteral("Не указан минимальный управляющий уровень в строке 7!")},
        // A comma in the mask: every digit place must be filled.
        {3, [](DrainageWindowTest& t) { t.SetRow(2, QStringLiteral("12"), QStringLiteral("345")); },
         QStringLiteral("Не полностью указан минимальный управляющий уровень в строке 3!")},
        {1, [](DrainageWindowTest& t) { t.SetRow(0, QStringLiteral("123"), QStringLiteral("4")); },
         QStringLiteral("Не полностью указан максимальный управляющий уровень в строке 1!")},
        {2, [](DrainageWindowTest& t) { t.SetRow(3, QStringLiteral("1"), QString()); },
         QStringLiteral("Не полностью указан минимальный управляющий уровень в строке 4!")},
        {4, [](DrainageWindowTest& t) { t.Level("sMaskEdit17")->SetText(QStringLiteral("12")); },
         QStringLiteral("Не полностью указан минимальный аварийный уровень!")},
        {3, [](DrainageWindowTest& t) { t.Level("sMaskEdit16")->SetText(QStringLiteral("1")); },
         QStringLiteral("Не полностью указан максимальный аварийный уровень!")},
    };
    ShowOpen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Set before the reset, so the masks follow this position.
        form->Shared().decimalPoint = c.decimalPoint;
        Answer("<enable>0\r");  // a reset with the masks of the position
        // Answer made the drainage window active; the main window is made active again, so the
        // stopped write can be seen to leave it unchanged.
        form->Shared().activeWindow = kMainWindow;
        c.enter(*this);
        ExpectWriteStopped(c.message);
        EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
    }
}

TEST_F(DrainageWindowTest, CompleteDecimalLevelsAreWrittenWithTheirLeadingZeros)
{
    // Position 3 gives three digit places and a comma, so each level has to be filled in full.
    form->Shared().decimalPoint = 3;
    ShowOpen();
    SetRow(0, QStringLiteral("012"), QStringLiteral("500"));
    Level("sMaskEdit17")->SetText(QStringLiteral("000"));
    const std::string sent = Write();
    // 012 goes out as 120, 500 as 5000 and the emergency minimum 000 as 00: the typed digits as a
    // whole number with a 0 appended.
    EXPECT_NE(sent.find("<level>120;5000\r<lowEmerg>00\r<hiEmerg>\r"), std::string::npos) << sent;
}

TEST_F(DrainageWindowTest, RefusedWriteKeepsTheEntries)
{
    ShowOpen();
    Check("sCheckBox1")->setChecked(true);
    SetRow(0, QStringLiteral("123"), QStringLiteral("456"));
    WaterHammer()->setText(QStringLiteral("9"));
    Press("sButton2");
    // rfind from position 0 matches only at the start, so this checks that a block write was sent.
    ASSERT_EQ(NextCommand().rfind("!RZCF<brn>", 0), 0u);
    // N refuses the write, where Y confirmed it.
    device.Reply("RZCFN");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return form->Link().State() == LinkState::Idle; }));

    // The refusal goes to the log as a red line and raises no box.
    EXPECT_TRUE(LogLines().contains(QStringLiteral("#ff0000 Ошибка записи"))) << LogLines().join(" | ").toStdString();
    // The refused values stay in the controls for another try.
    EXPECT_TRUE(Check("sCheckBox1")->isChecked());
    EXPECT_EQ(Level("sMaskEdit1")->Text(), QStringLiteral("123"));
    EXPECT_EQ(Level("sMaskEdit2")->Text(), QStringLiteral("456"));
    EXPECT_EQ(WaterHammer()->text(), QStringLiteral("9"));
    EXPECT_TRUE(alerts.All().isEmpty());
}

}  // namespace
}  // namespace rzk::test
