// The message log's bounds: it keeps its latest lines with a line at the top
// that counts the others, cuts a line that is too long and says so, and saves
// what it holds with that count.
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "ui/controls/log_pane.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/save_file.h"

namespace rzk {
namespace {

class LogBounds : public ::testing::Test {
protected:
    QStringList Lines() const { return pane.toPlainText().split(QChar('\n')); }
    QColor ColorOfLine(int n) const
    {
        return pane.document()->findBlockByNumber(n).begin().fragment().charFormat().foreground().color();
    }
    static QString Dropped(int n) { return QStringLiteral("… ранее выведено и здесь не показано строк: %1").arg(n); }

    QTextEdit pane;
    const QColor red{255, 0, 0};
    const QColor blue{0, 0, 255};
};

TEST_F(LogBounds, KeepsTheLatestLinesAndCountsTheOthersAtTheTop)
{
    for (int i = 0; i < kLogMaxLines; ++i)
        AppendLogLine(&pane, QStringLiteral("строка %1").arg(i), blue);
    EXPECT_EQ(pane.document()->blockCount(), kLogMaxLines) << "nothing dropped yet";
    EXPECT_EQ(Lines().first(), QStringLiteral("строка 0"));

    // One text of several lines, then single lines: the oldest go.
    AppendLogLine(&pane, QStringLiteral("Версия\nещё\nи ещё"), red);
    EXPECT_EQ(pane.document()->blockCount(), kLogMaxLines + 1);
    EXPECT_EQ(Lines()[0], Dropped(3));
    EXPECT_EQ(Lines()[1], QStringLiteral("строка 3"));
    EXPECT_EQ(Lines().last(), QStringLiteral("и ещё"));
    for (int i = 0; i < 500; ++i)
        AppendLogLine(&pane, QStringLiteral("ответ %1").arg(i), i % 2 ? red : blue);
    const QStringList lines = Lines();
    ASSERT_EQ(lines.size(), kLogMaxLines + 1);
    EXPECT_EQ(lines[0], Dropped(503));
    EXPECT_EQ(lines[1], QStringLiteral("строка 503"));
    EXPECT_EQ(lines.last(), QStringLiteral("ответ 499"));
    // The count is grey; the lines keep their colours.
    EXPECT_EQ(ColorOfLine(0), QColor(128, 128, 128));
    EXPECT_EQ(ColorOfLine(kLogMaxLines), red);
    EXPECT_EQ(ColorOfLine(kLogMaxLines - 1), blue);
    // The text of the dropped lines is not kept for an undo either.
    EXPECT_EQ(pane.document()->availableUndoSteps(), 0);

    // Emptied, the log starts again without a count.
    pane.clear();
    AppendLogLine(&pane, QStringLiteral("Установлено соединение с РЗК"), blue);
    EXPECT_EQ(Lines(), QStringList({"Установлено соединение с РЗК"}));
    for (int i = 0; i < kLogMaxLines; ++i)
        AppendLogLine(&pane, QString(), blue);
    EXPECT_EQ(Lines()[0], Dropped(1));
}

TEST_F(LogBounds, ALongLineIsCutAndSaysHowMuchIsNotShown)
{
    struct Case {
        const char* what;
        QString text;
        QString shown;
    };
    const QString reply(30'000, QLatin1Char('7'));
    // "𝄞" is two UTF-16 units: a cut never splits it.
    const QString pair = QString(kLogMaxLineChars - 1, QLatin1Char('a')) + QStringLiteral("𝄞b");
    const Case cases[] = {
        {"a reply of 30,000 characters", reply,
         QString(kLogMaxLineChars, QLatin1Char('7')) +
             QStringLiteral(" … (строка обрезана, не показано символов: %1)").arg(30'000 - kLogMaxLineChars)},
        {"a line of the bound itself", reply.left(kLogMaxLineChars), reply.left(kLogMaxLineChars)},
        {"a character in two units at the bound", pair,
         QString(kLogMaxLineChars - 1, QLatin1Char('a')) +
             QStringLiteral(" … (строка обрезана, не показано символов: 3)")},
    };
    for (const Case& c : cases) {
        pane.clear();
        AppendLogLine(&pane, c.text, blue);
        EXPECT_EQ(pane.toPlainText(), c.shown) << c.what;
    }
}

TEST_F(LogBounds, TheSavedLogSaysHowManyLinesWereDropped)
{
    TLogPaneMenu menu(&pane, {});
    for (int i = 0; i < kLogMaxLines + 10; ++i)
        AppendLogLine(&pane, QStringLiteral("строка %1").arg(i), blue);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("журнал.txt"));
    {
        SaveFileAnswer answer(path);
        menu.Save();
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList saved = QString::fromUtf8(file.readAll()).split(QChar('\n'));
    ASSERT_EQ(saved.size(), kLogMaxLines + 2);  // the count, the lines, the final line break
    EXPECT_EQ(saved[0], Dropped(10));
    EXPECT_EQ(saved[1], QStringLiteral("строка 10"));
    EXPECT_EQ(saved[kLogMaxLines], QStringLiteral("строка %1").arg(kLogMaxLines + 9));
    EXPECT_EQ(saved.last(), QString());
}

}  // namespace
}  // namespace rzk
