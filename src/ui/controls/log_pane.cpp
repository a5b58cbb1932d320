#include "ui/controls/log_pane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace rzk {

namespace {
// Marks the paragraphs that hold a log line, so that the first line goes into
// the empty paragraph of an empty log, while an empty line already added counts.
constexpr int kLogLineState = 1;
}  // namespace

void AppendLogLine(QTextEdit* pane, const QString& text, const QColor& color)
{
    if (!pane)
        return;
    int start = 0;
    while (start < text.size() && (text.at(start) == QLatin1Char('\r') || text.at(start) == QLatin1Char('\n')))
        ++start;
    QString line = text.mid(start);
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QTextCharFormat format;
    format.setForeground(color);
    format.setFontPointSize(10);
    format.setFontFamilies({QStringLiteral("Verdana")});

    QTextDocument* doc = pane->document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const QTextBlock last = doc->lastBlock();
    const bool emptyLog = doc->blockCount() == 1 && last.length() <= 1 && last.userState() != kLogLineState;
    cursor.beginEditBlock();
    if (!emptyLog)
        cursor.insertBlock(cursor.blockFormat(), format);
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
    const int firstBlock = cursor.blockNumber();
    cursor.insertText(line, format);
    for (QTextBlock b = doc->findBlockByNumber(firstBlock); b.isValid(); b = b.next())
        b.setUserState(kLogLineState);
    cursor.endEditBlock();

    cursor.movePosition(QTextCursor::End);
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
}

}  // namespace rzk
