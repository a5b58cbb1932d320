// What the register shows: two visits compared field by field, a list as CSV
// a spreadsheet takes safely, and the headless program's commands.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "register/register_commands.h"
#include "register/register_format.h"
#include "register_fixture.h"

namespace rzk::test {
namespace {

TEST(RegisterFormat, CsvQuotesAsRfc4180AndDefusesFormulas)
{
    struct Case {
        QString value;
        QString field;
    };
    const Case cases[] = {
        {QStringLiteral("Водозабор"), QStringLiteral("Водозабор")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("two\nlines"), QStringLiteral("\"two\nlines\"")},
        {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\"")},
        {QStringLiteral("+7 916"), QStringLiteral("'+7 916")},
        {QStringLiteral("-1"), QStringLiteral("'-1")},
        {QStringLiteral("@SUM(A1)"), QStringLiteral("'@SUM(A1)")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(c.value), c.field) << c.value.toStdString();

    RegisterSummary row;
    row.id = 7;
    row.site = QStringLiteral("=cmd|' /C calc'!A0");
    row.note = QStringLiteral("a\r\nb");
    const QList<QByteArray> lines = FormatCsv({row}).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith('\r'));
    EXPECT_TRUE(lines[1].startsWith("7,"));
    EXPECT_TRUE(lines[1].contains(",'=cmd|' /C calc'!A0,")) << lines[1].toStdString();
}

TEST(RegisterFormat, DiffNamesEachChangedField)
{
    RegisterEntry before = Session(QStringLiteral("А"), {QStringLiteral("9161234567")}, QStringLiteral("v1"),
                                   QStringLiteral("2026-12-01 10:00:00"), "0");
    RegisterEntry after = Session(QStringLiteral("А"), {QStringLiteral("9161234567"), QStringLiteral("9030000001")},
                                  QStringLiteral("v1"), QStringLiteral("2026-12-02 10:00:00"), "2");
    const RegisterDiff diff = DiffEntries(before, after);
    ASSERT_TRUE(diff.error.isEmpty());
    QStringList changes;
    for (const RegisterFieldChange& c : diff.changes)
        changes << QStringLiteral("%1|%2|%3|%4|%5")
                       .arg(c.group, c.field)
                       .arg(c.occurrence)
                       .arg(c.first.value_or("-"), c.second.value_or("-"));
    EXPECT_EQ(changes.join(QLatin1Char('\n')).toStdString(),
              "Режим работы|mode|1|0|2\nТелефоны и права|2|1|0000000000011|8903000000111");
    EXPECT_TRUE(DiffEntries(before, before).changes.isEmpty());

    after.finalSettings.clear();
    after.initialSettings = QStringLiteral("не файл настроек");
    EXPECT_FALSE(DiffEntries(before, after).error.isEmpty());
}

TEST(RegisterFormat, CommandsListShowAndDiffWithThePreviousVisit)
{
    QTemporaryDir dir;
    RegisterStore store;
    ASSERT_TRUE(store.Open(SqliteRegisterConfig(dir.filePath(QStringLiteral("r.sqlite")))));
    ASSERT_EQ(store.AddAll(
                  {Session(QStringLiteral("А"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-01 10:00:00"), "0"),
                   Session(QStringLiteral("Б"), {}, QStringLiteral("v1"), QStringLiteral("2026-12-02 10:00:00"), "1"),
                   Session(QStringLiteral("а"), {}, QStringLiteral("v2"), QStringLiteral("2026-12-03 10:00:00"), "2")}),
              3);
    const RegisterOutput list = RegisterListCommand(store, {.site = QStringLiteral("а")}, true);
    ASSERT_EQ(list.exitCode, 0);
    const QJsonArray rows = QJsonDocument::fromJson(list.out).array();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toObject().value("version").toString(), QStringLiteral("v2"));
    const qint64 latest = rows[0].toObject().value("id").toInteger();

    const RegisterOutput diff = RegisterDiffCommand(store, latest, 0, true);
    ASSERT_EQ(diff.exitCode, 0) << diff.error.toStdString();
    const QJsonObject changes = QJsonDocument::fromJson(diff.out).object();
    EXPECT_EQ(changes.value("second").toInteger(), latest);
    ASSERT_EQ(changes.value("changes").toArray().size(), 1);
    EXPECT_EQ(changes.value("changes").toArray()[0].toObject().value("first").toString(), QStringLiteral("0"));

    const RegisterOutput first = RegisterDiffCommand(store, rows[1].toObject().value("id").toInteger(), 0, false);
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_FALSE(first.error.isEmpty());
    const RegisterOutput show = RegisterShowCommand(store, latest, false);
    EXPECT_TRUE(QString::fromUtf8(show.out).contains(QStringLiteral("Насос заменён")));
    EXPECT_EQ(RegisterShowCommand(store, 999, false).exitCode, 1);
}

}  // namespace
}  // namespace rzk::test
