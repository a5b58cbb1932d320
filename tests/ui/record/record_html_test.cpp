// The record's page: the settings compared row by row with the changes
// marked, device texts decoded and escaped, the FTP password never printed,
// and the PDF written for A4.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "link/session_record.h"
#include "ui/record/record_html.h"

namespace rzk::test {
namespace {

// Tests RecordHtml, which turns a SessionRecord into the record's page, and SaveRecordHtml and
// SaveRecordPdf, which write that page to disk. ReadGroup, SampleRecord and FtpRecord build
// records holding settings read at the start, an optional snapshot read at the end, and the writes
// sent in between. Each test renders the page and searches it for exact HTML fragments. The checks
// cover rows marking changed settings, device texts decoded and escaped, and FTP passwords masked
// wherever they occur. They also cover control characters replaced by visible marks and long
// values cut to bounds. FtpRecord round-trips a real FTP write command through TakeReadAnswer, so
// the stored fields are what the device's parser would make of the write.
SettingsGroup ReadGroup(SettingsGroupId id, std::vector<SettingsField> fields)
{
    SettingsGroup g;
    g.id = id;
    g.state = GroupState::Read;
    g.fields = std::move(fields);
    return g;
}

// The mode goes from 0 to 1 and the FTP password from secret1 to secret2, while the host stays the
// same. Water gives no answer at the end, and one write is confirmed.
SessionRecord SampleRecord()
{
    SessionRecord r;
    r.started = true;
    r.startedAt = LocalTime{2026, 12, 12, 9, 5, 0};
    r.port = "/dev/ttyUSB0";
    r.version = "RZK65 v3.05 <\xc4>";  // "Д" in Windows-1251
    r.initial.Group(SettingsGroupId::Mode) = ReadGroup(SettingsGroupId::Mode, {{"mode", "0"}});
    r.initial.Group(SettingsGroupId::Ftp) =
        ReadGroup(SettingsGroupId::Ftp, {{"host", "ftp.example.org"}, {"pass", "secret1"}});
    SettingsSnapshot last;
    last.Group(SettingsGroupId::Mode) = ReadGroup(SettingsGroupId::Mode, {{"mode", "1"}});
    last.Group(SettingsGroupId::Ftp) =
        ReadGroup(SettingsGroupId::Ftp, {{"host", "ftp.example.org"}, {"pass", "secret2"}});
    // The final snapshot reports Water as unanswered, which the page must flag.
    last.Group(SettingsGroupId::Water).state = GroupState::NoAnswer;
    // The final snapshot is optional: it is assigned here and later reached through ->.
    r.final = last;
    RecordedWrite w;
    w.what = "Параметры FTP";
    // The command carries the second password, which the page must mask as well.
    w.command = "!RZCF<ftp><host>ftp.example.org\r<pass>secret2\r</ftp>";
    w.outcome = WriteOutcome::Confirmed;
    r.writes.push_back(w);
    // The ampersand must be escaped as &amp; on the page.
    r.note = "Проверено & принято";
    return r;
}

TEST(RecordHtmlTest, SettingsAreComparedAndThePasswordIsNeverPrinted)
{
    const QString html = RecordHtml(SampleRecord(), LocalTime{2026, 12, 12, 11, 0, 0});
    // The mode by its name as the main window's list shows it, the value
    // the device holds beside it.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr class=\"changed\"><td>Режим</td><td>любых изменениях <span "
                                             "class=\"code muted\">0</span></td><td>авариях <span class=\"code "
                                             "muted\">1</span></td></tr>")))
        << html.toStdString();
    // An unchanged row gets no "changed" class.
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>host</td>")));  // unchanged, not marked
    // The password changed, and still neither value is shown.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<tr class=\"changed\"><td>pass</td><td>••••••</td><td>••••••</td></tr>")));
    // Neither password appears anywhere, including the sent command.
    EXPECT_FALSE(html.contains(QStringLiteral("secret")));
    // The command is split at each CR into <br> lines, with tags escaped and the password masked.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;pass&gt;••••••<br>&lt;/ftp&gt;")));
    // A group not answered at the end says so; groups never read are listed once.
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"warn\">нет ответа</span>")));
    // A group read neither at the start nor at the end is listed under "not read".
    EXPECT_TRUE(html.contains(QStringLiteral("Не читались: Телефоны и права")));
    // Device texts decoded from Windows-1251 and escaped; the note escaped.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>RZK65 v3.05 &lt;Д&gt;</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Проверено &amp; принято")));
    // The start time is printed as day.month.year, then hours, minutes and seconds.
    EXPECT_TRUE(html.contains(QStringLiteral("Сеанс начат</td><td>12.12.2026, 09:05:00")));
}

TEST(RecordHtmlTest, AWriteShowsTheFieldItSetAndItsCommandIsOneLinkAway)
{
    SessionRecord r = SampleRecord();
    RecordedWrite phone;
    phone.what = "Номер телефона 4";
    phone.command = "!RZSF489167778899";
    phone.outcome = WriteOutcome::Confirmed;
    // This becomes write 2, so its anchor is sent-2.
    r.writes.push_back(phone);
    // A phone number the device held at the start. It is shown formatted, with the raw code muted
    // beside it.
    r.initial.Group(SettingsGroupId::Phones) = ReadGroup(SettingsGroupId::Phones, {{"1", "8916777889910"}});
    const QString html = RecordHtml(r, LocalTime{});
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Номер телефона 4: <b>8(916)777-88-99</b><br><a class=\"small\" "
                                             "href=\"#sent-2\">как отправлено</a></td>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a name=\"sent-2\"></a>2</td><td class=\"code\">!RZSF489167778899")));
    EXPECT_TRUE(html.contains(QStringLiteral("8(916)777-88-99, голосовая связь <span class=\"code muted\">"
                                             "8916777889910</span>")));
    // A block write stays field by field as sent, with no second copy.
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;pass&gt;••••••<br>&lt;/ftp&gt;")));
    // The FTP write is shown whole in its own row, so it gets no sent-1 anchor.
    EXPECT_FALSE(html.contains(QStringLiteral("sent-1")));
}

TEST(RecordHtmlTest, AnEmptySessionSaysWhatDidNotHappen)
{
    SessionRecord r;
    // The session was started, but nothing was read or written, and there is no final snapshot.
    r.started = true;
    const QString html = RecordHtml(r, LocalTime{});
    EXPECT_TRUE(html.contains(QStringLiteral("В этом сеансе в РЗК ничего не записывалось.")));
    EXPECT_TRUE(html.contains(QStringLiteral("Окно «Тест РЗК65» в этом сеансе не открывалось.")));
    EXPECT_TRUE(html.contains(QStringLiteral("Настройки в конце сеанса не прочитаны")));
    EXPECT_TRUE(html.contains(QStringLiteral("<i>не прочитана</i>")));
}

TEST(RecordHtmlTest, ThePdfIsWrittenAndAFolderThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString html = RecordHtml(SampleRecord(), LocalTime{});
    const QString path = dir.filePath(QStringLiteral("протокол.pdf"));
    QString error;
    ASSERT_TRUE(SaveRecordPdf(html, path, &error)) << error.toStdString();
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file begins with the "%PDF-" signature.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));

    // The subfolder does not exist, so both saves fail. The error names only the file, not its
    // folder.
    EXPECT_FALSE(SaveRecordHtml(html, dir.filePath(QStringLiteral("нет/протокол.html")), &error));
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл протокол.html"));
    EXPECT_FALSE(SaveRecordPdf(html, dir.filePath(QStringLiteral("нет/протокол.pdf")), &error));
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл протокол.pdf"));
}

}  // namespace
}  // namespace rzk::test

#include <QTextDocument>

#include "protocol/frame.h"
#include "protocol/ftp_block.h"
#include "protocol/settings_backup.h"

namespace rzk::test {
namespace {

// A record whose FTP block was written with the texts given and read back
// from a device that stored them as its parser reads the write.
SessionRecord FtpRecord(const FtpTexts& texts)
{
    SessionRecord r;
    r.started = true;
    RecordedWrite w;
    w.what = "Параметры FTP";
    // FtpWriteCommand builds the block exactly as the program sends it.
    w.command = FtpWriteCommand(texts);
    w.outcome = WriteOutcome::Confirmed;
    r.writes.push_back(w);
    // Drops the command's first five characters and puts "$RZCf" in their place, turning the write
    // into the reply the device gives to a read.
    const std::string reply = "$RZCf" + w.command.substr(5);
    SettingsGroup ftp;
    ftp.id = SettingsGroupId::Ftp;
    // The reply gets its checksum in hex. TakeReadAnswer must accept it into the group as its
    // answer 0.
    EXPECT_EQ(TakeReadAnswer(ftp, 0, reply + HexByte(Checksum(reply))), AnswerKind::Taken);
    ftp.state = GroupState::Read;
    r.initial.Group(SettingsGroupId::Ftp) = ftp;
    SettingsSnapshot last;
    last.Group(SettingsGroupId::Ftp) = ftp;
    // The same group at the start and at the end, so no row is marked changed.
    r.final = last;
    return r;
}

TEST(RecordHtmlTest, NoPasswordIsPrintedWhateverTheTextsHold)
{
    struct Case {
        const char* what;
        std::string user, pass, profile, folder;
        // Every one of these strings must be missing from the page.
        std::vector<std::string> secrets;  // none of them may be printed
        // A fragment that must appear, escaped as the page escapes it.
        std::string shown;                 // printed (escaped as on the page)
    };
    // A profile prefix ending in "password=", so the text appended to it becomes the profile's
    // password.
    const std::string mts = "bearer_type=gprs; access_point=internet.mts.ru; username=mts; password=";
    const std::vector<Case> cases = {
        {"a password with tags", "eng", "Sup3r<Secret>Tail9", mts + "x", "", {"Sup3r", "Secret", "Tail9"}, "eng"},
        {"a user name that is a password tag", "<pass>", "RealPass1", mts + "x", "", {"RealPass1"}, "&lt;user&gt;"},
        {"what the device reads as the password inside the user name",
         "x<pass>Dev1ce",
         "RealPass2",
         mts + "x",
         "",
         {"Dev1ce", "RealPass2"},
         "&lt;user&gt;x&lt;pass&gt;"},
        {"the profile's password", "eng", "p", mts + "Pr0fPass", "", {"Pr0fPass"}, "access_point=internet.mts.ru"},
        {"a profile's password holding ;",
         "eng",
         "p",
         "access_point=internet;username=gdata;PASSWORD=Pr0f;Semi",
         "",
         {"Pr0f", "Semi"},
         "username=gdata"},
        {"what the device reads as the profile inside the folder",
         "eng",
         "p",
         "access_point=a",
         "f<profile>password=Inn3r",
         {"Inn3r"},
         "&lt;folder&gt;f&lt;profile&gt;password="},
        {"a profile giving a piece of itself to the user name",
         "eng",
         "p",
         "<user>u;password=Sl1ce",
         "f<profile>x",
         {"Sl1ce"},
         "u;password="},
    };
    for (const Case& c : cases) {
        FtpTexts texts;
        texts.enable = "1";
        texts.host = "ftp.example.org";
        texts.user = c.user;
        texts.pass = c.pass;
        texts.profile = c.profile;
        texts.folder = c.folder;
        const SessionRecord record = FtpRecord(texts);
        // Both the file copy and the preview are checked, since they bound values differently.
        for (const RecordCopy copy : {RecordCopy::File, RecordCopy::Preview}) {
            const QString html = RecordHtml(record, LocalTime{}, copy);
            for (const std::string& secret : c.secrets)
                EXPECT_FALSE(html.contains(QString::fromStdString(secret))) << c.what << ": " << secret;
            EXPECT_TRUE(html.contains(QString::fromStdString(c.shown))) << c.what;
            // Something was masked, so the hidden mark must appear.
            EXPECT_TRUE(html.contains(HiddenMark())) << c.what;
        }
    }
}

TEST(RecordHtmlTest, ControlCharactersAreShownAsMarksAndNeverPassedOn)
{
    SessionRecord r = SampleRecord();
    // The length of 12 is given explicitly, so the embedded NUL and everything after it stay in
    // the string.
    const std::string hostile = std::string("A\0B\x01\x1b[31m\x7f\x98Z", 12);
    r.version = hostile;
    r.port = "/dev/tty\x07USB0";
    // The length of 16 covers the 14 UTF-8 bytes of the word plus the NUL and ESC. U+202E is
    // appended after them.
    r.note = std::string("отметка\0\x1b", 16) + "\u202e";
    r.initial.Group(SettingsGroupId::Mode) = ReadGroup(SettingsGroupId::Mode, {{"mode", hostile}});
    r.writes[0].command = "!RZCU1" + hostile;
    r.writes[0].what = "Разрешённые команды номера 1";
    const QString html = RecordHtml(r, LocalTime{});
    // Returns the code of the first C0 control other than LF, or of the first DEL, C1 control or
    // U+202E. Returns −1 if there is none.
    const auto findRaw = [](const QString& text) -> int {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if ((u < 0x20 && u != u'\n') || (u >= 0x7f && u <= 0x9f) || u == 0x202e)
                return static_cast<int>(u);
        }
        return -1;
    };
    EXPECT_EQ(findRaw(html), -1);
    // Each control character becomes a \xNN mark in a ctl span, while the printable "[31m" stays
    // as text.
    EXPECT_TRUE(html.contains(QStringLiteral("A<span class=\"ctl\">\\x00</span>B<span class=\"ctl\">\\x01</span>"
                                             "<span class=\"ctl\">\\x1B</span>[31m<span class=\"ctl\">\\x7F</span>"
                                             "<span class=\"ctl\">\\x98</span>Z")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("/dev/tty<span class=\"ctl\">\\x07</span>USB0")));
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"ctl\">\\u202E</span>")));
    // The PDF is printed from the page's text document: the marks are there,
    // no control character is.
    QTextDocument document;
    document.setHtml(html);
    const QString printed = document.toPlainText();
    EXPECT_EQ(findRaw(printed), -1);
    // The marks survive conversion to plain text as literal backslash sequences.
    EXPECT_TRUE(printed.contains(QStringLiteral("A\\x00B\\x01")));
}

TEST(RecordHtmlTest, LongValuesAreCutAndTheFileKeepsThoseWithinTheirBound)
{
    SessionRecord r = SampleRecord();
    // A 1 MiB value for the version and the FTP host. The fits value is exactly kWholeValueBytes
    // long, and over is one byte longer.
    const std::string huge(1 << 20, 'Q');
    const std::string fits(kWholeValueBytes, 'W');
    const std::string over(kWholeValueBytes + 1, 'V');
    r.version = huge;
    r.initial.Group(SettingsGroupId::Mode) = ReadGroup(SettingsGroupId::Mode, {{"mode", fits}});
    r.final->Group(SettingsGroupId::Mode) = ReadGroup(SettingsGroupId::Mode, {{"mode", over}});
    r.writes[0].command = "!RZCF<ftp><host>" + huge + "\r<pass>x\r</ftp>";
    // A cut value keeps kShownValueChars characters, then an ellipsis and the value's full size in
    // bytes.
    const QString cutHuge =
        QString(kShownValueChars, QLatin1Char('Q')) + QStringLiteral("…<span class=\"muted\"> (всего %1 байт)</span>");
    for (const RecordCopy copy : {RecordCopy::File, RecordCopy::Preview}) {
        const QString html = RecordHtml(r, LocalTime{}, copy);
        // Even with two 1 MiB values, the page stays below 40,000 characters.
        EXPECT_LT(html.size(), 40000) << (copy == RecordCopy::File ? "file" : "preview");
        EXPECT_TRUE(html.contains(QStringLiteral("<b>") + cutHuge.arg(huge.size()) + QStringLiteral("</b>")));
        EXPECT_TRUE(html.contains(QStringLiteral("&lt;host&gt;") + cutHuge.arg(huge.size()) + QStringLiteral("<br>")));
        EXPECT_FALSE(html.contains(QString(kShownValueChars + 1, QLatin1Char('Q'))));
        EXPECT_FALSE(html.contains(QString(kShownValueChars + 1, QLatin1Char('V'))));
        // A value within its bound: whole in the file, cut in the preview.
        EXPECT_EQ(html.contains(QString::fromStdString(fits)), copy == RecordCopy::File);
        // A value over its bound is cut in both copies, and the page shows its full size.
        EXPECT_TRUE(html.contains(QStringLiteral("(всего %1 байт)").arg(over.size())));
    }
}

}  // namespace
}  // namespace rzk::test
