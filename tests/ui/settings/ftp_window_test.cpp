// The FTP window (TNaFTP, block "ftp" and the transfer modes) with the
// program's windows as start-up creates them and a device on a
// pseudo-terminal: its layout, the clearing on showing, the presets, the
// writes and the entries that stop them, and how replies fill the controls.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <string>
#include <vector>

#include "protocol/convert.h"
#include "ui/controls/radio_group.h"
#include "ui/main/main_window_fixture.h"
#include "ui/settings/ftp/ftp_window.h"

namespace rzk::test {
namespace {

// Edits in the order Texts() lists them and FillBlock fills them, which is not wire order: a block
// write sends sEdit1, sEdit2, sEdit8, sEdit3, sEdit4, sEdit7, sEdit5, sEdit6.
const char* const kEdits[] = {"sEdit1", "sEdit2", "sEdit3", "sEdit4", "sEdit5", "sEdit6", "sEdit7", "sEdit8"};
// The transfer-mode groups in wire order.
const char* const kModeGroups[] = {"sRadioGroup1", "sRadioGroup2", "sRadioGroup3", "sRadioGroup5"};

// Built on the main window fixture, so the FTP window under test is the one the program created at
// start-up, next to the main window.
class FtpWindowTest : public MainWindowTest {
public:
    void SetUp() override
    {
        // The base SetUp must run first because it creates program and form, which the next line
        // reads.
        MainWindowTest::SetUp();
        ftp = &program->Ftp();
        ASSERT_NE(ftp, nullptr);
        // Showing clears the controls (see the showing test), so every test starts with empty
        // edits and unselected groups, except sRadioGroup5.
        ftp->show();
    }

    // A control of the FTP window (the main window has controls of the same names).
    template <typename T = QWidget> T* In(const char* name) const
    {
        T* w = ftp->findChild<T*>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void; the streamed name tells which control was missing.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* Line(const char* name) const { return In<QLineEdit>(name); }
    TsRadioGroup* Group(const char* name) const { return In<TsRadioGroup>(name); }
    void Press(const char* name) { QTest::mouseClick(In<QPushButton>(name), Qt::LeftButton); }

    // The edits' texts, sEdit1 to sEdit8.
    QStringList Texts() const
    {
        QStringList texts;
        for (const char* name : kEdits)
            texts << Line(name)->text();
        return texts;
    }
    // The transfer-mode groups' item indexes in wire order.
    std::vector<int> Modes() const
    {
        std::vector<int> modes;
        for (const char* name : kModeGroups)
            modes.push_back(Group(name)->ItemIndex());
        return modes;
    }
    void SetModes(const std::vector<int>& modes)
    {
        // Only as many groups as the vector holds are set, from sRadioGroup1 on; any later groups
        // keep their selection.
        for (std::size_t i = 0; i < modes.size(); ++i)
            Group(kModeGroups[i])->SetItemIndex(modes[i]);
    }

    // Every field of the block filled as a user would.
    void FillBlock()
    {
        // Item 1 is "Разрешить", which a block write sends as <enable>1.
        Group("sRadioGroup4")->SetItemIndex(1);
        // Every value is valid, so each stop case can spoil a single field and expect that field's
        // message alone.
        const QStringList texts = {"15",  "Насос-1", "ftp.example.org",       "21",
                                   "rzk", "пароль",  "access_point=internet", "отчёты"};
        for (int i = 0; i < texts.size(); ++i)
            Line(kEdits[i])->setText(texts[i]);
    }

    // A reply for this window, as the dispatch hands it over.
    void Answer(const std::string& body)
    {
        // A press of this window's buttons would set the same window number before the reply
        // comes, so the reply is taken as the FTP window's.
        form->Shared().activeWindow = kFtpWindow;
        Reply(body);
    }

    // "Установить" stops with the given message, sends nothing and keeps the entries.
    void ExpectStopped(const char* button, const QString& message)
    {
        // Cleared here so the count of one below covers only this press.
        alerts.Clear();
        const QStringList before = Texts();
        // Another window is set first, so the last check shows that the press claims the link's
        // replies for the FTP window even when it stops.
        form->Shared().activeWindow = kDrainageWindow;
        Press(button);
        ExpectNothingSent();
        // All the alert texts are joined into the failure message, so a wrong count shows what was
        // raised.
        ASSERT_EQ(alerts.All().size(), 1) << alerts.Texts().join(" | ").toStdString();
        EXPECT_EQ(alerts.All().front().kind, AlertKind::InputError);
        EXPECT_EQ(alerts.Last(), message);
        EXPECT_EQ(Texts(), before);
        EXPECT_EQ(form->Shared().activeWindow, kFtpWindow);
    }

    // Null until SetUp finds it.
    TNaFTP* ftp = nullptr;
};

// ------------------------------------------------------------------ layout

TEST_F(FtpWindowTest, LayoutHasEveryControlWithItsCaptionInItsPanel)
{
    EXPECT_EQ(ftp->windowTitle(), QStringLiteral("Параметры для работы с FTP"));
    EXPECT_FALSE(ftp->isModal());
    // A tool window that is not modal stays over the main window without blocking it.
    EXPECT_TRUE(ftp->windowFlags().testFlag(Qt::Tool));

    // Each button's caption, tooltip and the panel that must be its direct parent.
    const struct {
        const char* name;
        QString caption;
        QString hint;
        const char* panel;
    } buttons[] = {
        {"sButton5", "МТС", "Код для МТС", "sPanel1"},
        {"sButton6", "Мег", "Код для Мегафон", "sPanel1"},
        {"sButton1", "Прочитать", "Прочитать данные", "sPanel1"},
        {"sButton2", "Установить", "Установить данные", "sPanel1"},
        {"sButton3", "Прочитать", "Прочитать данные", "sPanel2"},
        {"sButton4", "Установить", "Установить данные", "sPanel2"},
    };
    for (const auto& b : buttons) {
        EXPECT_EQ(In<QPushButton>(b.name)->text(), b.caption) << b.name;
        EXPECT_EQ(In<QPushButton>(b.name)->toolTip(), b.hint) << b.name;
        EXPECT_EQ(In<QPushButton>(b.name)->parentWidget()->objectName(), b.panel) << b.name;
    }
    const struct {
        const char* name;
        QString title;
        QStringList items;
    } groups[] = {
        {"sRadioGroup4", "Передача состояния на FTP", {"Запретить", "Разрешить"}},
        {"sRadioGroup1", "", {"Передача по всем изменениям", "Передача по авариям"}},
        {"sRadioGroup2", "", {"Запретить передачу на ftp", "Разрешить передачу на ftp"}},
        {"sRadioGroup3", "вызов на аварийный номер", {"Запретить передачу по csd", "Разрешить передачу по csd"}},
        {"sRadioGroup5", "Использовать csd как резервный", {"Запретить", "Разрешить"}},
    };
    for (const auto& g : groups) {
        EXPECT_EQ(Group(g.name)->title(), g.title) << g.name;
        EXPECT_EQ(Group(g.name)->Items(), g.items) << g.name;
    }
    // Two columns put "Запретить" and "Разрешить" side by side.
    EXPECT_EQ(Group("sRadioGroup4")->Columns(), 2);
    EXPECT_EQ(In<QGroupBox>("sPanel1")->title(), QStringLiteral("Доступ к FTP серверу"));
    EXPECT_EQ(In<QGroupBox>("sPanel2")->title(), QStringLiteral("Параметры передачи"));
    // The access panel must lie wholly to the left of the transfer panel.
    EXPECT_LT(In("sPanel1")->geometry().right(), In("sPanel2")->geometry().left());

    QStringList labels;
    for (const QLabel* label : ftp->findChildren<QLabel*>())
        labels << label->text();
    // A count of exactly 1 catches both a missing caption and a doubled one.
    for (const char* text :
         {"Интервал передачи в минутах", "Название устройства (10 символов. Латинские буквы и цифры)",
          "Адрес FTP - сервера", "Порт", "Логин", "Пароль", "Папка (можно не указывать)", "Настройки GPRS ОПСОС"})
        EXPECT_EQ(labels.count(QString::fromUtf8(text)), 1) << text;

    // Every control lies inside its panel and the panels inside the window;
    // the GPRS settings take the panel's width.
    for (const char* panel : {"sPanel1", "sPanel2"}) {
        const QWidget* p = In(panel);
        EXPECT_TRUE(ftp->rect().contains(p->geometry())) << panel;
        // Only direct children are checked, because the geometry of deeper widgets is relative to
        // their own parents, not to the panel.
        for (const QWidget* w : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_TRUE(p->rect().contains(w->geometry())) << w->objectName().toStdString();
    }
    // A margin of up to 32 pixels is allowed on the panel's width.
    EXPECT_GE(Line("sEdit7")->width(), In("sPanel1")->width() - 32);
}

TEST_F(FtpWindowTest, OpenedFromTheMainWindowItLeavesTheMainWindowUsable)
{
    // Hidden first, so it is the click that shows it again.
    ftp->hide();
    Click("sButton13");  // "Настроить FTP"
    EXPECT_TRUE(ftp->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form->isEnabled());
    OpenPort();
    // The port is opened only now, so the version read proves the main window can still send while
    // the FTP window is open.
    Click("sButton2");  // the main window's own version read still goes out
    EXPECT_EQ(NextCommand(), "!RZSV");
}

TEST_F(FtpWindowTest, ShowingClearsAllButTheReserveChannelAndSendsNothing)
{
    FillBlock();
    // Filling and selecting everything first makes the clearing visible.
    SetModes({1, 1, 1, 1});
    ftp->hide();
    OpenPort();
    // Another window is set, to show that showing neither sends nor claims the replies.
    form->Shared().activeWindow = kWellWindow;
    ftp->show();
    ExpectNothingSent();
    EXPECT_EQ(form->Shared().activeWindow, kWellWindow);
    EXPECT_EQ(Texts(), QStringList(8, QString()));
    EXPECT_EQ(Group("sRadioGroup4")->ItemIndex(), -1);
    // sRadioGroup5 keeps its selection of 1 while the other groups lose theirs.
    EXPECT_EQ(Modes(), std::vector<int>({-1, -1, -1, 1}));
}

TEST_F(FtpWindowTest, OperatorPresetsReplaceTheGprsSettings)
{
    // A stale value is put in, so the checks below show that a preset replaces the whole text
    // rather than appending to it.
    Line("sEdit7")->setText("old");
    Press("sButton5");
    const QString mts = Line("sEdit7")->text();
    // The first preset joins its four fields with "; ": the access point may not be empty, but the
    // user and password may be.
    EXPECT_TRUE(QRegularExpression("^bearer_type=gprs; access_point=[^;= ]+; username=[^;= ]*; password=[^;= ]*$")
                    .match(mts)
                    .hasMatch())
        << mts.toStdString();
    Press("sButton6");
    const QString megafon = Line("sEdit7")->text();
    EXPECT_TRUE(
        QRegularExpression("^access_point=[^;= ]+;username=[^;= ]*;password=[^;= ]*$").match(megafon).hasMatch())
        << megafon.toStdString();
}

// ------------------------------------------------------------------- write

TEST_F(FtpWindowTest, BlockWriteSendsEveryFieldAsTypedInWireOrder)
{
    OpenPort();
    FillBlock();
    // " 0" and "-1" pass the checks and go out exactly as typed, with no trimming or reformatting;
    // an empty folder still goes as an empty <folder> tag.
    Line("sEdit1")->setText(" 0");
    Line("sEdit4")->setText("-1");
    Line("sEdit8")->clear();
    form->Shared().activeWindow = kMainWindow;
    Press("sButton2");
    // Non-Latin text goes out as one byte per character; the folder goes between name and host.
    EXPECT_EQ(NextCommand(), "!RZCF<ftp><enable>1\r<period> 0\r<name>\xCD\xE0\xF1\xEE\xF1-1\r<folder>\r"
                             "<host>ftp.example.org\r<port>-1\r<profile>access_point=internet\r<user>rzk\r"
                             "<pass>\xEF\xE0\xF0\xEE\xEB\xFC\r</ftp>");
    EXPECT_EQ(form->Shared().activeWindow, kFtpWindow);
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(FtpWindowTest, LongDeviceNameIsCutToTenBytesInTheEdit)
{
    const struct {
        QString typed;
        QString kept;
        std::string sent;
    } cases[] = {
        {"ABCDEFGHIJKL", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"ABCDEFGHIJ", "ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"НасосНасосНасос", "НасосНасос", "\xCD\xE0\xF1\xEE\xF1\xCD\xE0\xF1\xEE\xF1"},
        // A character without a Windows-1251 form goes as one "?"; a pair of
        // UTF-16 units is one character and is not split.
        {"ABCDEFGHI\U0001F600Z", "ABCDEFGHI\U0001F600", "ABCDEFGHI?"},
    };
    OpenPort();
    // In the last case, the nine letters plus the one "?" for the emoji make ten bytes, so the "Z"
    // is dropped.
    for (const auto& c : cases) {
        FillBlock();
        Line("sEdit2")->setText(c.typed);
        Press("sButton2");
        const std::string sent = NextCommand();
        // The device accepts the write. Waiting for Idle lets the next case's press go out,
        // because a press is refused while the link still waits.
        device.Reply("RZCFY");
        ASSERT_TRUE(DeviceEnd::WaitFor([&] { return form->Link().State() == LinkState::Idle; }));
        EXPECT_EQ(Line("sEdit2")->text(), c.kept) << c.typed.toStdString();
        // Searching for "<folder>" right after the name checks that the name ends exactly there.
        EXPECT_NE(sent.find("<name>" + c.sent + "\r<folder>"), std::string::npos) << sent;
    }
}

TEST_F(FtpWindowTest, BlockWriteStopsAtTheFirstMissingEntry)
{
    const struct {
        std::function<void(FtpWindowTest&)> spoil;
        const char* message;
    } cases[] = {
        {[](FtpWindowTest& t) { t.Group("sRadioGroup4")->SetItemIndex(-1); },
         "Не выбран режим периодической передачи состояния"},
        {[](FtpWindowTest& t) { t.Line("sEdit1")->setText("abc"); }, "Не указан интервал передачи"},
        {[](FtpWindowTest& t) { t.Line("sEdit1")->clear(); }, "Не указан интервал передачи"},
        {[](FtpWindowTest& t) { t.Line("sEdit1")->setText("1.5"); }, "Не указан интервал передачи"},
        {[](FtpWindowTest& t) { t.Line("sEdit2")->clear(); }, "Не указано название устройства"},
        {[](FtpWindowTest& t) { t.Line("sEdit3")->clear(); }, "Не указан адрес ФТП"},
        {[](FtpWindowTest& t) { t.Line("sEdit4")->setText("21a"); }, "Не указан порт"},
        {[](FtpWindowTest& t) { t.Line("sEdit5")->clear(); }, "Не указан логин пользователя"},
        {[](FtpWindowTest& t) { t.Line("sEdit6")->clear(); }, "Не указан пароль пользователя"},
        {[](FtpWindowTest& t) { t.Line("sEdit7")->clear(); }, "Не заданы команды настройки"},
        // The earlier check wins.
        {[](FtpWindowTest& t) {
             t.Line("sEdit3")->clear();
             t.Line("sEdit7")->clear();
         },
         "Не указан адрес ФТП"},
    };
    // The block is refilled each time, so a case spoils only what its lambda changes.
    OpenPort();
    for (const auto& c : cases) {
        FillBlock();
        c.spoil(*this);
        ExpectStopped("sButton2", QString::fromUtf8(c.message));
    }
}

// Each refusal names the field by its caption and quotes the offending text or byte.
TEST_F(FtpWindowTest, BlockWriteRefusesWhatTheDeviceWouldReadAsStructure)
{
    // A "<" would open a tag inside the block ("<host>" behind the name would
    // set the host), "!" and "$" begin a command or a reply, "at+gmm" is the
    // device's probe.
    const struct {
        const char* edit;
        QString typed;
        const char* message;
    } cases[] = {
        {"sEdit2", "RZK<host>e", "Поле «Название устройства»: содержит «<»"},
        {"sEdit3", "ftp.example.org</ftp>", "Поле «Адрес FTP - сервера»: содержит «<»"},
        {"sEdit8", "in>out", "Поле «Папка»: содержит «>»"},
        {"sEdit6", "p!RZSR5", "Поле «Пароль»: содержит «!»"},
        {"sEdit5", "$RZ", "Поле «Логин»: содержит «$»"},
        {"sEdit7", "AT+GMM", "Поле «Настройки GPRS ОПСОС»: содержит «at+gmm»: РЗК примет его за начало связи"},
        {"sEdit7", QString::fromLatin1("apn\x07"), "Поле «Настройки GPRS ОПСОС»: содержит управляющий символ 0x07"},
        {"sEdit3", QString(256, QLatin1Char('h')), "Поле «Адрес FTP - сервера»: длиннее 255 байт"},
    };
    OpenPort();
    for (const auto& c : cases) {
        FillBlock();
        Line(c.edit)->setText(c.typed);
        ExpectStopped("sButton2", QString::fromUtf8(c.message));
    }
}

TEST_F(FtpWindowTest, TransferModesWriteNeedsEveryGroup)
{
    OpenPort();
    const struct {
        std::vector<int> modes;
        const char* message;
    } stops[] = {
        {{-1, 1, 1, 1}, "Не выбран режим передачи"},
        {{0, -1, -1, -1}, "Не выбрано разрешение передачи"},
        {{0, 1, -1, 1}, "Не указан режим \"вызов на аварийный номер\""},
        {{0, 1, 1, -1}, "Не указан режим использования резервного канала\""},
    };
    for (const auto& s : stops) {
        SetModes(s.modes);
        ExpectStopped("sButton4", QString::fromUtf8(s.message));
        // A stopped write leaves the selections as the user left them.
        EXPECT_EQ(Modes(), s.modes);
    }
    SetModes({0, 1, 1, 0});
    form->Shared().activeWindow = kMainWindow;
    Press("sButton4");
    // The four selected indexes follow "!RZCR" as digits in wire order: 0,1,1,0 gives "0110".
    EXPECT_EQ(NextCommand(), "!RZCR0110");
    EXPECT_EQ(form->Shared().activeWindow, kFtpWindow);
}

TEST_F(FtpWindowTest, ReadsClaimTheRepliesAndEveryButtonWaitsForTheAnswer)
{
    OpenPort();
    const struct {
        const char* button;
        std::string command;
        std::string answer;
    } reads[] = {
        {"sButton1", "!RZCf<ftp>", "RZCf<ftp><port>2121\r</ftp>"},
        {"sButton3", "!RZCr", "RZCr1010"},
    };
    for (const auto& r : reads) {
        form->Shared().activeWindow = kMainWindow;
        Press(r.button);
        EXPECT_EQ(NextCommand(), r.command);
        EXPECT_EQ(form->Shared().activeWindow, kFtpWindow);
        // While an answer is awaited, all four read and write buttons are disabled, but the
        // presets still work because they send nothing.
        for (const char* name : {"sButton1", "sButton2", "sButton3", "sButton4"})
            EXPECT_FALSE(In<QPushButton>(name)->isEnabled()) << r.button << " " << name;
        EXPECT_TRUE(In<QPushButton>("sButton5")->isEnabled());
        device.Reply(r.answer);
        // The pressed button comes back once the answer has been handled, which also means the
        // link is free for the next read.
        EXPECT_TRUE(DeviceEnd::WaitFor([&] { return In<QPushButton>(r.button)->isEnabled(); }));
    }
    // Both answers were applied: the port from the block read, and the digits 1010 from the mode
    // read.
    EXPECT_EQ(Line("sEdit4")->text(), QStringLiteral("2121"));
    EXPECT_EQ(Modes(), std::vector<int>({1, 0, 1, 0}));
}

// ------------------------------------------------------------------- apply

TEST_F(FtpWindowTest, BlockReplyFillsTheControlsItNames)
{
    // The edits are filled first, so a field the reply leaves alone keeps a value the test can
    // see.
    FillBlock();
    Answer("RZCf<ftp><enable>0\r<period>30\r<name>\xD0\xC7\xCA-65\r<host>10.0.0.1\r<port>2121\r"
           "<profile>apn=x\r<user>u\r<pass>p\r<folder>\xEE\xF2\xF7\xB8\xF2\xFB\r</ftp>");
    EXPECT_EQ(Group("sRadioGroup4")->ItemIndex(), 0);
    EXPECT_EQ(Texts(), QStringList({"30", "РЗК-65", "10.0.0.1", "2121", "u", "p", "apn=x", "отчёты"}));

    // Absent tags leave their controls, an empty value empties its edit; a
    // number beyond the items selects the last.
    Answer("RZCf<ftp><enable>7\r<folder>\r<user>x\r</ftp>");
    EXPECT_EQ(Group("sRadioGroup4")->ItemIndex(), 1);
    EXPECT_EQ(Texts(), QStringList({"30", "РЗК-65", "10.0.0.1", "2121", "x", "p", "apn=x", ""}));
}

TEST_F(FtpWindowTest, EnableThatIsNoNumberStopsTheBlockBeforeItsFields)
{
    FillBlock();
    const QStringList before = Texts();
    // The error escapes the reply handling. Enable is parsed before any field, so period 99 and
    // name N never reach the edits.
    EXPECT_THROW(Answer("RZCf<ftp><enable>x\r<period>99\r<name>N\r</ftp>"), EConvertError);
    EXPECT_EQ(Texts(), before);
    EXPECT_EQ(Group("sRadioGroup4")->ItemIndex(), 1);
}

TEST_F(FtpWindowTest, TransferModeReplySetsTheGroupsUpToTheFirstNonDigit)
{
    const struct {
        std::string body;
        std::vector<int> modes;  // from 0, 0, 0, 0
    } cases[] = {
        {"RZCr0119", {0, 1, 1, 1}}, {"RZCR1101", {1, 1, 0, 1}}, {"RZCr11x1", {1, 1, 0, 0}},
        {"RZCr1", {1, 0, 0, 0}},    {"RZCr", {0, 0, 0, 0}},  // its checksum "85" is no mode
        {"RZCR", {0, 0, 0, 0}},                              // nor "65"
    };
    // A digit past a group's items selects its last item: in "RZCr0119", the 9 gives 1. An
    // uppercase "RZCR" reply is read in the same way.
    for (const auto& c : cases) {
        SetModes({0, 0, 0, 0});
        Answer(c.body);
        EXPECT_EQ(Modes(), c.modes) << c.body;
    }
    // Short or broken mode replies raise no alert.
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(FtpWindowTest, RefusedWritesAreLoggedAsErrorsAndKeepTheEntries)
{
    FillBlock();
    SetModes({1, 0, 1, 0});
    const QStringList entries = Texts();
    // A write answered with "N" is refused; each refusal adds one red error line to the log.
    Answer("RZCFN");
    Answer("RZCRN");
    EXPECT_EQ(LogLines(), QStringList({"#ff0000 Ошибка записи", "#ff0000 Ошибка записи"}));
    // A refused write changes none of the entries.
    EXPECT_EQ(Texts(), entries);
    EXPECT_EQ(Modes(), std::vector<int>({1, 0, 1, 0}));
    EXPECT_EQ(Group("sRadioGroup4")->ItemIndex(), 1);
}

}  // namespace
}  // namespace rzk::test
