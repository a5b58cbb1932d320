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
    QStringList all;  // every line given to the log, in order
    const auto add = [&](const QString& text, const QColor& color) {
        AppendLogLine(&pane, text, color);
        all += text.split(QChar('\n'));
    };
    // The log holds the latest lines, between the bound less one step and
    // the bound, and above them the count of all the others.
    const auto expectLatest = [&](const char* when) {
        const QStringList lines = Lines();
        const int held = static_cast<int>(lines.size()) - 1;
        EXPECT_GE(held, kLogMaxLines - kLogDropStep) << when;
        EXPECT_LE(held, kLogMaxLines) << when;
        EXPECT_EQ(lines[0], Dropped(static_cast<int>(all.size()) - held)) << when;
        EXPECT_EQ(lines.mid(1), all.mid(all.size() - held)) << when;
        EXPECT_EQ(ColorOfLine(0), QColor(128, 128, 128)) << when;
    };

    for (int i = 0; i < kLogMaxLines; ++i)
        add(QStringLiteral("строка %1").arg(i), blue);
    EXPECT_EQ(Lines(), all) << "nothing dropped yet";

    // One text of several lines passes the bound.
    add(QStringLiteral("Версия\nещё\nи ещё"), red);
    expectLatest("past the bound");
    for (int i = 0; i < 3 * kLogDropStep + 7; ++i) {
        add(QStringLiteral("ответ %1").arg(i), i % 2 ? red : blue);
        if (i % 50 == 0)
            expectLatest("later");
    }
    expectLatest("at the end");
    // The lines keep their colours.
    const int last = pane.document()->blockCount() - 1;
    EXPECT_EQ(ColorOfLine(last), blue);
    EXPECT_EQ(ColorOfLine(last - 1), red);
    // The text of the dropped lines is not kept for an undo either.
    EXPECT_EQ(pane.document()->availableUndoSteps(), 0);

    // Emptied, the log starts again without a count.
    pane.clear();
    all.clear();
    add(QStringLiteral("Установлено соединение с РЗК"), blue);
    EXPECT_EQ(Lines(), all);
    for (int i = 0; i < kLogMaxLines; ++i)
        add(QString(), blue);
    expectLatest("after emptying");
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
    // The line past the bound took a step of lines with it; nine came after.
    // Saved: the count, the lines held, the final line break.
    const int dropped = kLogDropStep + 1;
    ASSERT_EQ(saved.size(), 1 + kLogMaxLines + 10 - dropped + 1);
    EXPECT_EQ(saved[0], Dropped(dropped));
    EXPECT_EQ(saved[1], QStringLiteral("строка %1").arg(dropped));
    EXPECT_EQ(saved[saved.size() - 2], QStringLiteral("строка %1").arg(kLogMaxLines + 9));
    EXPECT_EQ(saved.last(), QString());
}

}  // namespace
}  // namespace rzk
