// The six-well window (block "options"): its controls, what a reply shows,
// what a write sends, the input it refuses, and the level edits that take
// digits only. Replies go through the real dispatch; writes leave through the
// real port to the device's end of a pseudo-terminal.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "ui/controls/qstring_print.h"
#include "ui/controls/radio_group.h"
#include "ui/main/main_window_fixture.h"
#include "ui/settings/six_wells/six_well_window.h"

namespace rzk::test {
namespace {

using Snapshot = std::map<QString, QString>;

struct Field {
    std::string tag;
    std::string value;
};

// A block as the simulated device keeps it, every field different from the
// state UserEntries() puts into the controls.
std::vector<Field> DeviceFields()
{
    return {
        {"mode", "0"},
        {"auto", "101001"},
        {"rzkNumber1", "9161112233"},
        {"rzkNumber2", "9162223344"},
        {"towerNumber", "9163334455"},
        {"SmsNumber", "0"},
        {"CsdNumber", "9005556677"},
        {"pressureType1", "025"},
        {"pressureType2", "140"},
        {"analogChannel", "2"},
        {"lowLevels", "10;20;30;40;50;60"},
        {"hiLevels", "110;120;130;140;150;160"},
        {"lowEmerg", "5"},
        {"hiEmerg", "300"},
        {"rotationEnable", "0"},
        {"discreteActive", "1010011"},
        {"smsEnable", "1"},
    };
}

// The fields with one of them changed, or left out (nullopt).
std::vector<Field> With(const std::string& tag, std::optional<std::string> value)
{
    std::vector<Field> out;
    for (Field f : DeviceFields()) {
        if (f.tag == tag) {
            if (!value)
                continue;
            f.value = *value;
        }
        out.push_back(f);
    }
    return out;
}

// A reply body ("RZC" + letter + the block) for the dispatch.
std::string ReplyBody(const std::vector<Field>& fields, char letter = 'f')
{
    std::string body = std::string("RZC") + letter + "<options>";
    for (const Field& f : fields)
        body += "<" + f.tag + ">" + f.value + "\r";
    return body + "</options>";
}

// What DeviceFields() shows.
const Snapshot kDeviceShown = {
    {"sRadioGroup13", "0"},
    {"sMaskEdit33", "8(916)111-22-33"},
    {"sMaskEdit32", "8(916)222-33-44"},
    {"sMaskEdit31", "8(916)333-44-55"},
    {"sMaskEdit30", "8(***)***-**-**"},
    {"sMaskEdit29", "8(900)555-66-77"},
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
    {"sCheckBox24", "1"},
    {"sCheckBox25", "0"},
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

// The write of the user's entries (UserEntries()), without its checksum.
const std::string kUserWrite =
    "!RZCF<options><mode>1\r<auto>010110\r<rzkNumber1>9031234567\r<rzkNumber2>0\r<towerNumber>9037654321\r"
    "<SmsNumber>0\r<CsdNumber>9991112233\r<pressureType1>007\r<pressureType2>250\r<analogChannel>1\r"
    "<lowLevels>15;0;35;045;55;65\r<hiLevels>115;125;0;145;155;165\r<lowEmerg>0\r<hiEmerg>400\r"
    "<rotationEnable>1\r<discreteActive>0101100\r<smsEnable>0\r</options>";

class SixWellWindowTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        win = form->AttachedWindows().Form7;
        ASSERT_NE(win, nullptr);
        win->show();
    }

    template <typename T = QWidget> T* W(const char* name) const
    {
        T* w = win->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    TsMaskEdit* Mask(const char* name) const { return W<TsMaskEdit>(name); }
    QLineEdit* Level(const char* name) const { return W<QLineEdit>(name); }
    QCheckBox* Check(const char* name) const { return W<QCheckBox>(name); }
    TsRadioGroup* Mode() const { return W<TsRadioGroup>("sRadioGroup13"); }
    void Press(const char* name) { QTest::mouseClick(W<QPushButton>(name), Qt::LeftButton); }

    // What every control of the window shows: the mask edits as shown, the
    // level edits' text, the boxes "1"/"0", the mode's item index.
    Snapshot Shown() const
    {
        Snapshot s;
        for (const QLineEdit* e : win->findChildren<QLineEdit*>()) {
            if (const auto* m = qobject_cast<const TsMaskEdit*>(e))
                s[e->objectName()] = m->EditText();
            else if (e->objectName().startsWith(QLatin1String("sEdit")))
                s[e->objectName()] = e->text();
        }
        for (const QCheckBox* b : win->findChildren<QCheckBox*>())
            s[b->objectName()] = b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        s[QStringLiteral("sRadioGroup13")] = QString::number(Mode()->ItemIndex());
        return s;
    }

    // A user's entries, all different from what DeviceFields() shows.
    void UserEntries()
    {
        Mode()->SetItemIndex(1);
        for (const char* name : {"sCheckBox23", "sCheckBox25", "sCheckBox26"})
            Check(name)->setChecked(true);
        Mask("sMaskEdit33")->SetText(QStringLiteral("9031234567"));
        Mask("sMaskEdit31")->SetText(QStringLiteral("9037654321"));
        Mask("sMaskEdit29")->SetText(QStringLiteral("9991112233"));
        Mask("sMaskEdit34")->SetText(QStringLiteral("007"));
        Mask("sMaskEdit35")->SetText(QStringLiteral("250"));
        Check("sCheckBox18")->setChecked(true);
        const std::pair<const char*, const char*> levels[] = {
            {"sEdit10", "15"},  {"sEdit13", "35"},  {"sEdit15", "045"}, {"sEdit17", "55"},  {"sEdit20", "65"},
            {"sEdit9", "115"},  {"sEdit11", "125"}, {"sEdit16", "145"}, {"sEdit18", "155"}, {"sEdit19", "165"},
            {"sEdit22", "400"},
        };
        for (const auto& [name, text] : levels)
            Level(name)->setText(QString::fromLatin1(text));
        Check("sCheckBox21")->setChecked(true);
        for (const char* name : {"sCheckBox29", "sCheckBox31", "sCheckBox32"})
            Check(name)->setChecked(true);
    }

    // Lets the device confirm the last request, so the next one may start.
    void Confirm()
    {
        device.Reply("RZCFY");
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Link().CanSend(); }, 5000));
    }

    TForm7* win = nullptr;
};

TEST_F(SixWellWindowTest, ControlsCarryTheirCaptionsMasksAndItems)
{
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Настройка управления 6 скважинами"));
    const std::pair<const char*, QString> captions[] = {
        {"sCheckBox18", QStringLiteral("Активный")},     {"sCheckBox19", QStringLiteral("Активный")},
        {"sCheckBox20", QStringLiteral("Отправлять СМС")}, {"sCheckBox21", QStringLiteral("Ротация")},
        {"sCheckBox22", QStringLiteral("Скважина №1")},  {"sCheckBox23", QStringLiteral("Скважина №2")},
        {"sCheckBox24", QStringLiteral("Скважина №3")},  {"sCheckBox25", QStringLiteral("Скважина №4")},
        {"sCheckBox26", QStringLiteral("Скважина №5")},  {"sCheckBox27", QStringLiteral("Скважина №6")},
        {"sCheckBox28", QStringLiteral("Авария 1")},     {"sCheckBox29", QStringLiteral("Авария 2")},
        {"sCheckBox30", QStringLiteral("Работа 1")},     {"sCheckBox31", QStringLiteral("Работа 2")},
        {"sCheckBox32", QStringLiteral("Клапан")},       {"sCheckBox33", QStringLiteral("Охрана")},
        {"sCheckBox34", QStringLiteral("Питание")},      {"sButton37", QStringLiteral("Прочитать")},
        {"sButton38", QStringLiteral("Установить")},     {"sButton39", QStringLiteral("Выход")},
    };
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(W<QAbstractButton>(name)->text(), caption) << name;

    const std::pair<const char*, QString> masks[] = {
        {"sMaskEdit33", QStringLiteral("!\\8\\(999\\)999-99-99;0;*")},
        {"sMaskEdit32", QStringLiteral("!\\8\\(999\\)999-99-99;0;*")},
        {"sMaskEdit31", QStringLiteral("!\\8\\(999\\)999-99-99;0;*")},
        {"sMaskEdit30", QStringLiteral("!\\8\\(999\\)999-99-99;0;*")},
        {"sMaskEdit29", QStringLiteral("!\\8\\(999\\)999-99-99;0;*")},
        {"sMaskEdit34", QStringLiteral("0,00;0;*")},
        {"sMaskEdit35", QStringLiteral("0,00;0;*")},
    };
    for (const auto& [name, mask] : masks) {
        EXPECT_EQ(Mask(name)->EditMask(), mask) << name;
        EXPECT_EQ(Mask(name)->maxLength(), mask.startsWith(QLatin1Char('!')) ? 15 : 4) << name;
    }

    // Each telephone edit has its caption to its right, on its own row.
    const std::pair<const char*, QString> phoneCaptions[] = {
        {"sMaskEdit33", QStringLiteral("РЗК №2 (скв.№2, скв.№5)")},
        {"sMaskEdit32", QStringLiteral("РЗК №3 (скв.№3, скв.№6)")},
        {"sMaskEdit31", QStringLiteral("номер рзк на башне")},
        {"sMaskEdit30", QStringLiteral("SMS-управление (0-любой)")},
        {"sMaskEdit29", QStringLiteral("CSD-контр./упр. (0-любой)")},
    };
    int previousTop = -1;
    for (const auto& [name, caption] : phoneCaptions) {
        const QRect edit = Mask(name)->geometry();
        const QLabel* beside = nullptr;
        for (const QLabel* l : Mask(name)->parentWidget()->findChildren<QLabel*>())
            if (l->text() == caption)
                beside = l;
        ASSERT_NE(beside, nullptr) << name;
        EXPECT_GE(beside->geometry().left(), edit.right()) << name;
        EXPECT_TRUE(beside->geometry().intersects(QRect(0, edit.top(), 10000, edit.height()))) << name;
        EXPECT_GT(edit.top(), previousTop) << name;
        previousTop = edit.top();
    }

    EXPECT_EQ(Mode()->title(), QStringLiteral("Режим"));
    EXPECT_EQ(Mode()->Items(), QStringList({QStringLiteral("Скважина"), QStringLiteral("Башня")}));

    // The level grid: wells 1 to 6 from left to right, then the emergency
    // column; the upper row above the lower one.
    const char* upper[] = {"sEdit9", "sEdit11", "sEdit14", "sEdit16", "sEdit18", "sEdit19", "sEdit22"};
    const char* lower[] = {"sEdit10", "sEdit12", "sEdit13", "sEdit15", "sEdit17", "sEdit20", "sEdit21"};
    for (int col = 0; col < 7; ++col) {
        const QRect up = Level(upper[col])->geometry();
        const QRect down = Level(lower[col])->geometry();
        EXPECT_EQ(up.left(), down.left()) << upper[col];
        EXPECT_LT(up.bottom(), down.top()) << upper[col];
        if (col > 0)
            EXPECT_GT(up.left(), Level(upper[col - 1])->geometry().right()) << upper[col];
    }

    // Every control fits inside the window.
    for (const QWidget* w : win->findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1Char('s')))
            EXPECT_TRUE(win->rect().contains(QRect(w->mapTo(win, QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
}

TEST_F(SixWellWindowTest, ShowingEmptiesEveryControlAndClaimsTheBlockReplies)
{
    const Snapshot empty = Shown();
    for (const auto& [name, value] : empty)
        EXPECT_TRUE(value == "0" || value == "-1" || value.isEmpty() || value.count(QLatin1Char('*')) > 0)
            << name.toStdString() << " " << value.toStdString();

    // Between them, the user's entries and a read fill every control.
    const std::function<void()> fills[] = {[this] { UserEntries(); },
                                           [this] { Reply(ReplyBody(DeviceFields())); }};
    for (const auto& fill : fills) {
        fill();
        win->hide();
        form->Shared().activeWindow = kMainWindow;
        win->show();
        EXPECT_EQ(Shown(), empty);
        EXPECT_EQ(form->Shared().activeWindow, kSixWellWindow);
    }
}

TEST_F(SixWellWindowTest, ShowingWhileAnotherExchangeWaitsLeavesItsAnswerToItsOwnWindow)
{
    OpenPort();
    win->hide();
    form->Shared().activeWindow = kMainWindow;
    ASSERT_TRUE(form->Link().SendRequest("!RZSf"));  // the main window's numbers
    EXPECT_EQ(NextCommand(), "!RZSf");
    win->show();
    EXPECT_EQ(form->Shared().activeWindow, kMainWindow);
}

TEST_F(SixWellWindowTest, ReadAsksForTheBlockAndTheAnswerFillsEveryControl)
{
    OpenPort();
    form->Shared().activeWindow = kMainWindow;
    Press("sButton37");
    EXPECT_EQ(NextCommand(), "!RZCf<options>");
    EXPECT_EQ(form->Shared().activeWindow, kSixWellWindow);
    // The buttons that send wait for the answer.
    EXPECT_FALSE(W<QPushButton>("sButton37")->isEnabled());
    EXPECT_FALSE(W<QPushButton>("sButton38")->isEnabled());

    UserEntries();
    device.Reply(ReplyBody(DeviceFields()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Link().CanSend(); }, 5000));
    EXPECT_TRUE(W<QPushButton>("sButton37")->isEnabled());
    EXPECT_TRUE(W<QPushButton>("sButton38")->isEnabled());
    EXPECT_EQ(Shown(), kDeviceShown);
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

TEST_F(SixWellWindowTest, EachFieldIsShownByItsRule)
{
    const struct {
        const char* tag;
        std::optional<std::string> value;
        Snapshot shown;  // the controls that differ from kDeviceShown
    } cases[] = {
        // Mode: "0" is the well, anything else the tower.
        {"mode", std::nullopt, {{"sRadioGroup13", "1"}}},
        {"mode", "1", {{"sRadioGroup13", "1"}}},
        {"mode", "7", {{"sRadioGroup13", "1"}}},
        // Any character but "0" puts a well under automatic control.
        {"auto", "0x0000", {{"sCheckBox22", "0"}, {"sCheckBox23", "1"}, {"sCheckBox24", "0"}, {"sCheckBox27", "0"}}},
        // Extra places are not the block's.
        {"auto", "1010011", {}},
        // "0" is no number (any caller, for SMS and CSD): an empty edit.
        {"CsdNumber", "0", {{"sMaskEdit29", "8(***)***-**-**"}}},
        {"rzkNumber1", "", {{"sMaskEdit33", "8(***)***-**-**"}}},
        {"SmsNumber", "9021234567", {{"sMaskEdit30", "8(902)123-45-67"}}},
        // A number the write would refuse is shown for the user to correct.
        {"rzkNumber2", "8162223344", {{"sMaskEdit32", "8(816)222-33-44"}}},
        // Short sensor values get their leading zeros back.
        {"pressureType1", "7", {{"sMaskEdit34", "0,07"}}},
        {"pressureType1", "25", {{"sMaskEdit34", "0,25"}}},
        {"pressureType2", std::nullopt, {{"sMaskEdit35", "0,00"}}},
        {"analogChannel", "1", {{"sCheckBox18", "1"}, {"sCheckBox19", "0"}}},
        {"analogChannel", "0", {{"sCheckBox19", "0"}}},
        {"analogChannel", "3", {{"sCheckBox19", "0"}}},
        // A list without ";" is "0" everywhere; a short one repeats its last.
        {"lowLevels",
         "50",
         {{"sEdit10", "0"}, {"sEdit12", "0"}, {"sEdit13", "0"}, {"sEdit15", "0"}, {"sEdit17", "0"}, {"sEdit20", "0"}}},
        {"hiLevels",
         "100;200",
         {{"sEdit9", "100"}, {"sEdit11", "200"}, {"sEdit14", "200"}, {"sEdit16", "200"}, {"sEdit18", "200"},
          {"sEdit19", "200"}}},
        {"hiLevels", "007;120;130;140;150;160", {{"sEdit9", "007"}}},
        {"lowEmerg", std::nullopt, {{"sEdit21", ""}}},
        // Rotation and SMS sending are on unless the device says "0".
        {"rotationEnable", std::nullopt, {{"sCheckBox21", "1"}}},
        {"rotationEnable", "1", {{"sCheckBox21", "1"}}},
        {"smsEnable", "0", {{"sCheckBox20", "0"}}},
        {"smsEnable", std::nullopt, {}},
        {"discreteActive", "0000000", {{"sCheckBox28", "0"}, {"sCheckBox30", "0"}, {"sCheckBox33", "0"},
                                       {"sCheckBox34", "0"}}},
    };
    for (const auto& c : cases) {
        UserEntries();
        Reply(ReplyBody(With(c.tag, c.value)));
        Snapshot expected = kDeviceShown;
        for (const auto& [name, value] : c.shown)
            expected[name] = value;
        EXPECT_EQ(Shown(), expected) << c.tag << " " << c.value.value_or("(absent)");
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

TEST_F(SixWellWindowTest, ABlockThatCannotBeShownWholeLeavesTheControlsAndSaysSo)
{
    const struct {
        const char* tag;
        std::optional<std::string> value;
    } cases[] = {
        {"auto", std::nullopt},
        {"auto", "10100"},
        {"discreteActive", std::nullopt},
        {"discreteActive", "101001"},
        // The level edits hold digits only: such a level cannot be shown as it came.
        {"lowLevels", "10;2.5;30;40;50;60"},
        {"hiLevels", "110;120;130;140;150;-160"},
        {"hiEmerg", "3 00"},
        // More than the edit's places, or characters it cannot take.
        {"towerNumber", "91633344556"},
        {"rzkNumber1", "+79161112233"},
        {"pressureType2", "1400"},
        {"pressureType1", "2,5"},
    };
    for (const auto& c : cases) {
        win->hide();
        win->show();
        UserEntries();
        const Snapshot before = Shown();
        alerts.Clear();
        Reply(ReplyBody(With(c.tag, c.value)));
        EXPECT_EQ(Shown(), before) << c.tag << " " << c.value.value_or("(absent)");
        EXPECT_EQ(alerts.Texts(), QStringList{QStringLiteral("Ошибка при получении данных!")})
            << c.tag << " " << c.value.value_or("(absent)");
    }
}

TEST_F(SixWellWindowTest, AWriteConfirmationShowsTheBlockItCarriesAndKeepsTheControlsWithoutOne)
{
    UserEntries();
    const Snapshot entered = Shown();
    for (const std::string body : {"RZCFY", "RZCF", "RZCF<options></options>"}) {
        Reply(body);
        EXPECT_EQ(Shown(), entered) << body;
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();

    Reply(ReplyBody(DeviceFields(), 'F'));
    EXPECT_EQ(Shown(), kDeviceShown);
}

TEST_F(SixWellWindowTest, WriteSendsEveryFieldInBlockOrder)
{
    OpenPort();
    UserEntries();
    form->Shared().activeWindow = kMainWindow;
    Press("sButton38");
    EXPECT_EQ(NextCommand(), kUserWrite);
    EXPECT_EQ(form->Shared().activeWindow, kSixWellWindow);
    EXPECT_EQ(OptionsWriteCommand(win->Texts()), kUserWrite);
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();

    // What a read shows is written back as it came (the "0" of an empty
    // number included).
    Confirm();
    Reply(ReplyBody(DeviceFields()));
    Press("sButton38");
    std::string expected = "!RZCF<options>";
    for (const Field& f : DeviceFields())
        expected += "<" + f.tag + ">" + f.value + "\r";
    EXPECT_EQ(NextCommand(), expected + "</options>");
}

TEST_F(SixWellWindowTest, WriteRulesPerField)
{
    OpenPort();
    const struct {
        const char* what;
        std::function<void()> change;
        std::string sent;  // a part of the command
    } cases[] = {
        {"no mode", [this] { Mode()->SetItemIndex(-1); }, "<mode>-1\r"},
        {"the well", [this] { Mode()->SetItemIndex(0); }, "<mode>0\r"},
        {"empty level edits",
         [this] {
             for (QLineEdit* e : win->findChildren<QLineEdit*>())
                 if (e->objectName().startsWith(QLatin1String("sEdit")))
                     e->clear();
         },
         "<lowLevels>0;0;0;0;0;0\r<hiLevels>0;0;0;0;0;0\r<lowEmerg>0\r<hiEmerg>0\r"},
        {"no sensor active", [this] { Check("sCheckBox18")->setChecked(false); },
         "<analogChannel>0\r"},
        {"sensor 2 active", [this] { Check("sCheckBox19")->setChecked(true); },
         "<analogChannel>2\r"},
        {"zero sensor value", [this] { Mask("sMaskEdit34")->SetText(QStringLiteral("000")); },
         "<pressureType1>000\r"},
        {"a zero typed as the number", [this] { Mask("sMaskEdit30")->SetText(QStringLiteral("0")); },
         "<SmsNumber>0\r"},
    };
    for (const auto& c : cases) {
        win->hide();
        win->show();
        UserEntries();
        c.change();
        Press("sButton38");
        const std::string sent = NextCommand();
        EXPECT_NE(sent.find(c.sent), std::string::npos) << c.what << ": " << sent;
        Confirm();
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

TEST_F(SixWellWindowTest, AWriteStopsAtAFieldItCannotSendAndSaysWhich)
{
    OpenPort();
    const QString number = QStringLiteral("Номер «%1» должен содержать десять цифр и начинаться с 9");
    const QString sensor = QStringLiteral("Значение «%1» должно содержать три цифры");
    const struct {
        const char* edit;
        QString value;
        QString message;
    } cases[] = {
        // A number not beginning with 9 is not dropped to "0" unseen.
        {"sMaskEdit33", QStringLiteral("8161112233"), number.arg(QStringLiteral("РЗК №2 (скв.№2, скв.№5)"))},
        {"sMaskEdit32", QStringLiteral("7162223344"), number.arg(QStringLiteral("РЗК №3 (скв.№3, скв.№6)"))},
        {"sMaskEdit31", QStringLiteral("916333"), number.arg(QStringLiteral("номер рзк на башне"))},
        // "0" would let any caller control the wells.
        {"sMaskEdit30", QStringLiteral("8005556677"), number.arg(QStringLiteral("SMS-управление (0-любой)"))},
        {"sMaskEdit29", QStringLiteral("9 05556677"), number.arg(QStringLiteral("CSD-контр./упр. (0-любой)"))},
        // "5" in the first place means 5,00, not 0,05.
        {"sMaskEdit34", QStringLiteral("5"), sensor.arg(QStringLiteral("Датчик №1"))},
        {"sMaskEdit35", QStringLiteral("25"), sensor.arg(QStringLiteral("Датчик №2"))},
        {"sMaskEdit35", QStringLiteral("2 5"), sensor.arg(QStringLiteral("Датчик №2"))},
        {"sMaskEdit34", QString(), sensor.arg(QStringLiteral("Датчик №1"))},
    };
    for (const auto& c : cases) {
        win->hide();
        win->show();
        UserEntries();
        Mask(c.edit)->SetText(c.value);
        const Snapshot entered = Shown();
        alerts.Clear();
        Press("sButton38");
        EXPECT_EQ(alerts.Texts(), QStringList{c.message}) << c.edit;
        EXPECT_EQ(Shown(), entered) << c.edit;
    }
    ExpectNothingSent();
}

TEST_F(SixWellWindowTest, LevelEditsTakeDigitsOnlyWhicheverWayTheyCome)
{
    QLineEdit* edit = Level("sEdit16");
    const struct {
        const char* how;
        std::function<void()> input;
        QString shown;
    } cases[] = {
        {"typed", [&] { QTest::keyClicks(edit, QStringLiteral("1a2,-3 ")); }, QStringLiteral("123")},
        {"Backspace",
         [&] {
             QTest::keyClicks(edit, QStringLiteral("457"));
             QTest::keyClick(edit, Qt::Key_Backspace);
         },
         QStringLiteral("45")},
        {"pasted",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("3 4x5"));
             QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
         },
         QStringLiteral("345")},
        {"dropped",
         [&] {
             QMimeData data;
             data.setText(QStringLiteral("6.7"));
             // As a drag arrives: entering, moving over the edit, dropping.
             QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(edit, &enter);
             QDragMoveEvent move(QPoint(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(edit, &move);
             QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(edit, &drop);
         },
         QStringLiteral("67")},
    };
    for (const auto& c : cases) {
        edit->clear();
        c.input();
        EXPECT_EQ(edit->text(), c.shown) << c.how;
    }
}

TEST_F(SixWellWindowTest, TheActiveBoxesExcludeEachOther)
{
    const struct {
        const char* check;
        bool state;
        bool first, second;  // sCheckBox18, sCheckBox19 afterwards
    } steps[] = {
        {"sCheckBox18", true, true, false},  {"sCheckBox19", true, false, true},
        {"sCheckBox18", true, true, false},  {"sCheckBox18", false, false, false},
        {"sCheckBox19", true, false, true},  {"sCheckBox19", false, false, false},
    };
    for (const auto& s : steps) {
        QCheckBox* box = Check(s.check);
        if (box->isChecked() != s.state)
            box->click();
        EXPECT_EQ(Check("sCheckBox18")->isChecked(), s.first) << s.check << " " << s.state;
        EXPECT_EQ(Check("sCheckBox19")->isChecked(), s.second) << s.check << " " << s.state;
    }
}

TEST_F(SixWellWindowTest, ExitClosesTheWindow)
{
    ASSERT_TRUE(win->isVisible());
    Press("sButton39");
    EXPECT_FALSE(win->isVisible());
}

}  // namespace
}  // namespace rzk::test
