// The six-well window's write: what it sends, the input it refuses, and the
// level edits that take digits only. Writes are read from the fake link.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>

#include <functional>

#include "ui/settings/six_well_window_fixture.h"

namespace rzk::test::six_wells {
namespace {

// Pressing Set with the user's entries must send kUserWrite and claim the replies. That command
// must also equal what OptionsWriteCommand builds from the window's own texts.
TEST_F(SixWellWindowTest, WriteSendsEveryFieldInBlockOrder)
{
    OpenPort();
    UserEntries();
    Shared().activeWindow = kMainWindow;
    Press("sButton38");
    EXPECT_EQ(NextCommand(), kUserWrite);
    EXPECT_EQ(Shared().activeWindow, kSixWellWindow);
    EXPECT_EQ(OptionsWriteCommand(win->Texts()), kUserWrite);
    EXPECT_TRUE(alerts.All().isEmpty()) << alerts.Last().toStdString();

    // What a read shows is written back as it came (the "0" of an empty
    // number included).
    Confirm();
    Reply(ReplyBody(DeviceFields()));
    Press("sButton38");
    std::string expected = "!RZCF<options>";
    // Each field goes out as "<tag>value\r" in DeviceFields order, so a read followed by a write
    // sends the block back exactly as it was read.
    for (const Field& f : DeviceFields())
        expected += "<" + f.tag + ">" + f.value + "\r";
    EXPECT_EQ(NextCommand(), expected + "</options>");
}

// Each case changes one control after UserEntries and checks that the sent command contains the
// case's part. For example, clearing all level edits gives six zeros in each list and "0" for each
// emergency level.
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
             // Only edits named "sEdit…" are cleared; the phone and sensor mask edits keep the
             // user's entries.
             for (QLineEdit* e : win->findChildren<QLineEdit*>())
                 if (e->objectName().startsWith(QLatin1String("sEdit")))
                     e->clear();
         },
         "<lowLevels>0;0;0;0;0;0\r<hiLevels>0;0;0;0;0;0\r<lowEmerg>0\r<hiEmerg>0\r"},
        {"no sensor active", [this] { Check("sCheckBox18")->setChecked(false); }, "<analogChannel>0\r"},
        {"sensor 2 active", [this] { Check("sCheckBox19")->setChecked(true); }, "<analogChannel>2\r"},
        {"zero sensor value", [this] { Mask("sMaskEdit34")->SetText(QStringLiteral("000")); }, "<pressureType1>000\r"},
        {"a zero typed as the number", [this] { Mask("sMaskEdit30")->SetText(QStringLiteral("0")); }, "<SmsNumber>0\r"},
    };
    for (const auto& c : cases) {
        // Hiding and showing resets the window between cases, and Confirm after each send frees
        // the link for the next case's write.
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

// Each case puts one refused value into a mask edit. The press must raise one alert naming that
// edit's caption and change no control.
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
    // A marker sent after every case arrives next, so no write left the port for any refused
    // value.
    ExpectNothingSent();
}

// Whether typed, pasted or dropped, anything but digits is kept out of the level edit, while
// Backspace still removes a digit.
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
             // The mime data lives on this stack frame, which is enough because sendEvent delivers
             // each event synchronously.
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
        // Each case starts from an empty edit, so its result does not depend on earlier cases.
        edit->clear();
        c.input();
        EXPECT_EQ(edit->text(), c.shown) << c.how;
    }
}

// Checking either sensor box unchecks the other, while unchecking leaves both off. click() is
// called only when the state must change, since it toggles.
TEST_F(SixWellWindowTest, TheActiveBoxesExcludeEachOther)
{
    const struct {
        const char* check;
        bool state;
        bool first, second;  // sCheckBox18, sCheckBox19 afterwards
    } steps[] = {
        {"sCheckBox18", true, true, false},   {"sCheckBox19", true, false, true}, {"sCheckBox18", true, true, false},
        {"sCheckBox18", false, false, false}, {"sCheckBox19", true, false, true}, {"sCheckBox19", false, false, false},
    };
    for (const auto& s : steps) {
        QCheckBox* box = Check(s.check);
        if (box->isChecked() != s.state)
            box->click();
        EXPECT_EQ(Check("sCheckBox18")->isChecked(), s.first) << s.check << " " << s.state;
        EXPECT_EQ(Check("sCheckBox19")->isChecked(), s.second) << s.check << " " << s.state;
    }
}

// The Exit button hides the window.
TEST_F(SixWellWindowTest, ExitClosesTheWindow)
{
    ASSERT_TRUE(win->isVisible());
    Press("sButton39");
    EXPECT_FALSE(win->isVisible());
}

}  // namespace
}  // namespace rzk::test::six_wells
