// The record's page: the settings compared row by row with the changes
// marked, device texts decoded and escaped, the FTP password never printed,
// and the PDF written for A4.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/record/record_html.h"
#include "ui/record/session_record.h"

namespace rzk::test {
namespace {

SettingsGroup ReadGroup(SettingsGroupId id, std::vector<SettingsField> fields)
{
    SettingsGroup g;
    g.id = id;
    g.state = GroupState::Read;
    g.fields = std::move(fields);
    return g;
}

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
    last.Group(SettingsGroupId::Water).state = GroupState::NoAnswer;
    r.final = last;
    RecordedWrite w;
    w.what = "Параметры FTP";
    w.command = "!RZCF<ftp><host>ftp.example.org\r<pass>secret2\r</ftp>";
    w.outcome = WriteOutcome::Confirmed;
    r.writes.push_back(w);
    r.note = "Проверено & принято";
    return r;
}

TEST(RecordHtmlTest, SettingsAreComparedAndThePasswordIsNeverPrinted)
{
    const QString html = RecordHtml(SampleRecord(), LocalTime{2026, 12, 12, 11, 0, 0});
    EXPECT_TRUE(html.contains(QStringLiteral("<tr class=\"changed\"><td>Режим</td><td><span class=\"code\">0</span>"
                                             "</td><td><span class=\"code\">1</span></td></tr>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>host</td>")));  // unchanged, not marked
    // The password changed, and still neither value is shown.
    EXPECT_TRUE(
        html.contains(QStringLiteral("<tr class=\"changed\"><td>pass</td><td>••••••</td><td>••••••</td></tr>")));
    EXPECT_FALSE(html.contains(QStringLiteral("secret")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;pass&gt;••••••<br>&lt;/ftp&gt;")));
    // A group not answered at the end says so; groups never read are listed once.
    EXPECT_TRUE(html.contains(QStringLiteral("<span class=\"warn\">нет ответа</span>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Не читались: Телефоны и права")));
    // Device texts decoded from Windows-1251 and escaped; the note escaped.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>RZK65 v3.05 &lt;Д&gt;</b>")));
    EXPECT_TRUE(html.contains(QStringLiteral("Проверено &amp; принято")));
    EXPECT_TRUE(html.contains(QStringLiteral("Сеанс начат</td><td>12.12.2026, 09:05:00")));
}

TEST(RecordHtmlTest, AnEmptySessionSaysWhatDidNotHappen)
{
    SessionRecord r;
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
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF-"));

    EXPECT_FALSE(SaveRecordHtml(html, dir.filePath(QStringLiteral("нет/протокол.html")), &error));
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл протокол.html"));
    EXPECT_FALSE(SaveRecordPdf(html, dir.filePath(QStringLiteral("нет/протокол.pdf")), &error));
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл протокол.pdf"));
}

}  // namespace
}  // namespace rzk::test
