// The six-well window (block "options"): its controls, what showing it
// does, and what a reply shows. Replies go through the real dispatch.
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <functional>

#include "ui/settings/six_well_window_fixture.h"

namespace rzk::test::six_wells {
namespace {

// Checks the window as built: button captions, mask edits and their lengths, phone captions beside
// their edits, the mode group, the level grid's arrangement, and that every named control lies
// inside the window.
TEST_F(SixWellWindowTest, ControlsCarryTheirCaptionsMasksAndItems)
{
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Настройка управления 6 скважинами"));
    const std::pair<const char*, QString> captions[] = {
        {"sCheckBox18", QStringLiteral("Активный")},       {"sCheckBox19", QStringLiteral("Активный")},
        {"sCheckBox20", QStringLiteral("Отправлять СМС")}, {"sCheckBox21", QStringLiteral("Ротация")},
        {"sCheckBox22", QStringLiteral("Скважина №1")},    {"sCheckBox23", QStringLiteral("Скважина №2")},
        {"sCheckBox24", QStringLiteral("Скважина №3")},    {"sCheckBox25", QStringLiteral("Скважина №4")},
        {"sCheckBox26", QStringLiteral("Скважина №5")},    {"sCheckBox27", QStringLiteral("Скважина №6")},
        {"sCheckBox28", QStringLiteral("Авария 1")},       {"sCheckBox29", QStringLiteral("Авария 2")},
        {"sCheckBox30", QStringLiteral("Работа 1")},       {"sCheckBox31", QStringLiteral("Работа 2")},
        {"sCheckBox32", QStringLiteral("Клапан")},         {"sCheckBox33", QStringLiteral("Охрана")},
        {"sCheckBox34", QStringLiteral("Питание")},        {"sButton37", QStringLiteral("Прочитать")},
        {"sButton38", QStringLiteral("Установить")},       {"sButton39", QStringLiteral("Выход")},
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
        // The length follows the mask's shown text. A phone mask shows as "8(***)***-**-**", which
        // is 15 characters, and a sensor mask shows as "0,00", which is 4, so a mask starting with
        // '!' must give 15 and any other mask 4.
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
    // The pairs are listed top to bottom, so each edit's top must lie below the previous one.
    // previousTop starts at -1, so the first edit always passes.
    for (const auto& [name, caption] : phoneCaptions) {
        const QRect edit = Mask(name)->geometry();
        const QLabel* beside = nullptr;
        // The label is found among the edit's siblings by its text. If several match, the last one
        // found is kept.
        for (const QLabel* l : Mask(name)->parentWidget()->findChildren<QLabel*>())
            if (l->text() == caption)
                beside = l;
        ASSERT_NE(beside, nullptr) << name;
        EXPECT_GE(beside->geometry().left(), edit.right()) << name;
        // The band spans the edit's height across a width of 10000, far past any window. So it
        // tests only that the label shares the edit's row, not where on the row it sits.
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
    // In each of the seven columns the upper and lower edits share a left edge, and the upper one
    // ends before the lower one starts. From the second column on, a column must start right of
    // the previous column's upper edit.
    for (int col = 0; col < 7; ++col) {
        const QRect up = Level(upper[col])->geometry();
        const QRect down = Level(lower[col])->geometry();
        EXPECT_EQ(up.left(), down.left()) << upper[col];
        EXPECT_LT(up.bottom(), down.top()) << upper[col];
        if (col > 0) {
            EXPECT_GT(up.left(), Level(upper[col - 1])->geometry().right()) << upper[col];
        }
    }

    // Every control fits inside the window.
    for (const QWidget* w : win->findChildren<QWidget*>()) {
        // Only controls whose object name starts with 's' are checked. This skips unnamed helper
        // widgets that Qt controls create inside themselves.
        if (w->objectName().startsWith(QLatin1Char('s'))) {
            // mapTo gives the control's origin in window coordinates. This is needed because
            // geometry() is relative to the control's parent, which may be a group box.
            EXPECT_TRUE(win->rect().contains(QRect(w->mapTo(win, QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        }
    }
}

// Every level edit must be wide enough for five copies of its widest digit plus the frame and
// margins the style adds.
TEST_F(SixWellWindowTest, LevelEditsShowFiveDigitsWhole)
{
    for (const char* name : {"sEdit9", "sEdit10", "sEdit11", "sEdit12", "sEdit13", "sEdit14", "sEdit15", "sEdit16",
                             "sEdit17", "sEdit18", "sEdit19", "sEdit20", "sEdit21", "sEdit22"}) {
        QLineEdit* edit = Level(name);
        const QFontMetrics metrics = edit->fontMetrics();
        int widest = 0;
        // Digit widths can differ in a proportional font, so all ten are tried. For example, if
        // "88888" is the widest at 40 pixels, 40 is the text width required.
        for (char digit = '0'; digit <= '9'; ++digit)
            widest = std::max(widest, metrics.horizontalAdvance(QString(5, QLatin1Char(digit))));
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
        // sizeFromContents with a zero content width returns only what the style adds around the
        // text, so its width is the frame and margins alone.
        const int frame =
            edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(0, metrics.height()), edit).width();
        EXPECT_GE(edit->width(), widest + frame) << name;
    }
}

TEST_F(SixWellWindowTest, ShowingEmptiesEveryControlAndClaimsTheBlockReplies)
{
    // Right after the fixture shows the window, each control must read as not filled: "0", "-1",
    // empty text, or a mask still holding its '*' placeholders.
    const Snapshot empty = Shown();
    for (const auto& [name, value] : empty)
        EXPECT_TRUE(value == "0" || value == "-1" || value.isEmpty() || value.count(QLatin1Char('*')) > 0)
            << name.toStdString() << " " << value.toStdString();

    // Between them, the user's entries and a read fill every control.
    const std::function<void()> fills[] = {[this] { UserEntries(); }, [this] { Reply(ReplyBody(DeviceFields())); }};
    // One fill comes from the user and the other from a read reply. After each, hiding and showing
    // must bring back exactly the first snapshot, so showing resets the controls however they were
    // filled.
    for (const auto& fill : fills) {
        fill();
        win->hide();
        // The main window is made active first, so the check after show proves that showing itself
        // makes this window the one that receives replies.
        Shared().activeWindow = kMainWindow;
        win->show();
        EXPECT_EQ(Shown(), empty);
        EXPECT_EQ(Shared().activeWindow, kSixWellWindow);
    }
}

// A request from the main window is sent and left unanswered. Showing this window must then leave
// activeWindow alone, so that answer still reaches the main window.
TEST_F(SixWellWindowTest, ShowingWhileAnotherExchangeWaitsLeavesItsAnswerToItsOwnWindow)
{
    OpenPort();
    win->hide();
    Shared().activeWindow = kMainWindow;
    ASSERT_TRUE(link.SendRequest("!RZSf"));  // the main window's numbers
    EXPECT_EQ(NextCommand(), "!RZSf");
    win->show();
    EXPECT_EQ(Shared().activeWindow, kMainWindow);
}

TEST_F(SixWellWindowTest, ReadAsksForTheBlockAndTheAnswerFillsEveryControl)
{
    OpenPort();
    Shared().activeWindow = kMainWindow;
    // The Read press goes out through the real port and claims the replies, even though the main
    // window was active before it.
    Press("sButton37");
    EXPECT_EQ(NextCommand(), "!RZCf<options>");
    EXPECT_EQ(Shared().activeWindow, kSixWellWindow);
    // The buttons that send wait for the answer.
    EXPECT_FALSE(W<QPushButton>("sButton37")->isEnabled());
    EXPECT_FALSE(W<QPushButton>("sButton38")->isEnabled());

    // The user's entries are made while the request waits, so the answer must overwrite every one
    // of them to match kDeviceShown.
    UserEntries();
    link.Answer(ReplyBody(DeviceFields()));
    ASSERT_TRUE(link.CanSend());
    EXPECT_TRUE(W<QPushButton>("sButton37")->isEnabled());
    EXPECT_TRUE(W<QPushButton>("sButton38")->isEnabled());
    EXPECT_EQ(Shown(), kDeviceShown);
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

TEST_F(SixWellWindowTest, EachFieldIsShownByItsRule)
{
    // Each case changes one field of DeviceFields, where std::nullopt drops the tag from the
    // reply, and lists only the controls that then differ from kDeviceShown. For example, with
    // auto "0x0000" only position 2 is not '0', so of wells 1 to 6 only sCheckBox23 is checked.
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
         {{"sEdit9", "100"},
          {"sEdit11", "200"},
          {"sEdit14", "200"},
          {"sEdit16", "200"},
          {"sEdit18", "200"},
          {"sEdit19", "200"}}},
        {"hiLevels", "007;120;130;140;150;160", {{"sEdit9", "007"}}},
        {"lowEmerg", std::nullopt, {{"sEdit21", ""}}},
        // Rotation and SMS sending are on unless the device says "0".
        {"rotationEnable", std::nullopt, {{"sCheckBox21", "1"}}},
        {"rotationEnable", "1", {{"sCheckBox21", "1"}}},
        {"smsEnable", "0", {{"sCheckBox20", "0"}}},
        {"smsEnable", std::nullopt, {}},
        {"discreteActive",
         "0000000",
         {{"sCheckBox28", "0"}, {"sCheckBox30", "0"}, {"sCheckBox33", "0"}, {"sCheckBox34", "0"}}},
    };
    for (const auto& c : cases) {
        // UserEntries before each reply means every control must be set by the reply itself, not
        // left over from an earlier case.
        UserEntries();
        Reply(ReplyBody(With(c.tag, c.value)));
        // The expected snapshot is kDeviceShown with the case's controls overwritten, so a case
        // with an empty list must show exactly kDeviceShown.
        Snapshot expected = kDeviceShown;
        for (const auto& [name, value] : c.shown)
            expected[name] = value;
        EXPECT_EQ(Shown(), expected) << c.tag << " " << c.value.value_or("(absent)");
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();
}

// Each case makes one field unshowable. The whole reply must then be refused, every control kept
// as the user left it, and exactly one receive-error alert raised.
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
        // Alerts from earlier cases are cleared, so the check sees only this reply's alert.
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
    // Write confirmations without a filled options block change no control and raise no alert: a
    // bare one, one without the letter, or one with an empty block.
    for (const std::string body : {"RZCFY", "RZCF", "RZCF<options></options>"}) {
        Reply(body);
        EXPECT_EQ(Shown(), entered) << body;
    }
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();

    // With 'F' the reply is a write confirmation like the bodies above. This one carries the full
    // block, which must then be shown as a read would show it.
    Reply(ReplyBody(DeviceFields(), 'F'));
    EXPECT_EQ(Shown(), kDeviceShown);
}

}  // namespace
}  // namespace rzk::test::six_wells
