/*
 * Appends coloured lines to a QTextEdit as separate paragraphs and marks each with a block state,
 * so that an empty log and an empty line can be told apart. After each append, the oldest
 * paragraphs are trimmed into one grey counter paragraph at the top, which carries its running
 * total as block user data. TLogPaneMenu is a child of the pane and builds a fresh context menu on
 * each right click. It copies, saves or clears the pane's text, keeps the time-stamp option in the
 * program settings, and gives Prefix() for callers to pass to AppendLogLine.
 */
#include "ui/controls/log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include "ui/controls/program_settings.h"
#include "ui/controls/save_file.h"

namespace rzk {

namespace {
// Marks the paragraphs that hold a log line, so that the first line goes into
// the empty paragraph of an empty log, while an empty line already added counts.
constexpr int kLogLineState = 1;
// Marks the paragraph at the top that counts the lines no longer held.
constexpr int kDroppedState = 2;

// The count of lines no longer held, kept with the paragraph that shows it,
// so that it goes when the log is emptied.
struct DroppedLines : QTextBlockUserData {
    explicit DroppedLines(qint64 n) : count(n) {}
    qint64 count;
};

QTextCharFormat LineFormat(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(color);
    format.setFontPointSize(10);
    format.setFontFamilies({QStringLiteral("Verdana")});
    return format;
}

// A text longer than a line may be is cut, and says so.
QString CutToLineBound(QString line)
{
    // The limit counts the UTF-16 units of the prefixed text, time stamp included; the note is
    // appended after the cut, so the result may be longer than kLogMaxLineChars.
    if (line.size() <= kLogMaxLineChars)
        return line;
    qsizetype keep = kLogMaxLineChars;
    // Keeping one unit fewer leaves a surrogate pair whole: for 1005 units with a high half at
    // unit 999, 999 units are kept and the count says 6.
    if (line.at(keep - 1).isHighSurrogate())
        --keep;
    const qsizetype cut = line.size() - keep;
    line.truncate(keep);
    line += QStringLiteral(" … (строка обрезана, не показано символов: %1)").arg(cut);
    return line;
}

// Once the log holds more than kLogMaxLines lines, removes the oldest down to
// kLogMaxLines - kLogDropStep; the first paragraph then says how many lines
// the log no longer holds.
void DropOldLines(QTextDocument* doc)
{
    QTextBlock top = doc->firstBlock();
    // The count is read only when the first paragraph carries both the state mark and its user
    // data; after clear() it has neither.
    const bool counted = top.userState() == kDroppedState && top.userData();
    const int lines = doc->blockCount() - (counted ? 1 : 0);
    if (lines <= kLogMaxLines)
        return;
    // With no counter and 2001 lines, excess is 201: blocks 0 to 199 are removed and block 200 is
    // overwritten with the count, which leaves 1800 lines and a counter reading 201.
    const int excess = lines - (kLogMaxLines - kLogDropStep);
    qint64 dropped = excess;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    if (counted) {
        // With a counter, blocks 1 to excess are removed and the counter stays block 0; the new
        // total adds the old one, so 201 more lines after a counter of 201 give 402.
        dropped += static_cast<const DroppedLines*>(top.userData())->count;
        cursor.setPosition(top.next().position());
        cursor.setPosition(doc->findBlockByNumber(excess + 1).position(), QTextCursor::KeepAnchor);
    } else {
        // The last of the lines to go becomes the count.
        cursor.setPosition(0);
        cursor.setPosition(doc->findBlockByNumber(excess - 1).position(), QTextCursor::KeepAnchor);
    }
    cursor.removeSelectedText();
    top = doc->firstBlock();
    // Selects the first paragraph's text without its separator, so that insertText replaces the
    // old line or old count in place.
    cursor.setPosition(top.position());
    cursor.setPosition(top.position() + top.length() - 1, QTextCursor::KeepAnchor);
    const QTextCharFormat format = LineFormat(QColor(128, 128, 128));
    // The paragraph's own char format is set too, so the grey and the size hold for the paragraph
    // itself and not only for the inserted characters.
    cursor.setBlockCharFormat(format);
    cursor.insertText(QStringLiteral("… ранее выведено и здесь не показано строк: %1").arg(dropped), format);
    cursor.endEditBlock();
    top = doc->firstBlock();
    // This state and this count are what the next call looks for at its start, to find the counter
    // and add to it.
    top.setUserState(kDroppedState);
    top.setUserData(new DroppedLines(dropped));
}

const QString kTimeStampsKey = QStringLiteral("log/timeStamps");

// Zero-pads to two digits: 7 gives "07"; a longer number is not shortened.
QString Two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}
}  // namespace

void AppendLogLine(QTextEdit* pane, const QString& text, const QColor& color, const QString& prefix)
{
    if (!pane)
        return;
    // Only leading CR and LF are skipped; those inside the text or at its end stay and become
    // further paragraphs.
    int start = 0;
    while (start < text.size() && (text.at(start) == QLatin1Char('\r') || text.at(start) == QLatin1Char('\n')))
        ++start;
    // The cut runs before the line breaks are normalised, so CR and LF count towards the limit.
    QString line = CutToLineBound(prefix + text.mid(start));
    line.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Once CRLF has become LF, a lone CR becomes LF too; insertText then starts a new paragraph at
    // each LF.
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QTextCharFormat format = LineFormat(color);

    QTextDocument* doc = pane->document();
    // The log is never edited by hand: an undo history would keep every
    // line ever shown, and the text of the lines dropped.
    if (doc->isUndoRedoEnabled())
        doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const QTextBlock last = doc->lastBlock();
    // A fresh or cleared document has one paragraph holding only its separator (length 1) and no
    // state. An empty line added earlier has the same length but kLogLineState, so a new paragraph
    // is added after it.
    const bool emptyLog = doc->blockCount() == 1 && last.length() <= 1 && last.userState() != kLogLineState;
    cursor.beginEditBlock();
    if (!emptyLog)
        cursor.insertBlock(cursor.blockFormat(), format);
    // The paragraph's char format keeps the colour and size for an empty line, which has no
    // characters to carry them.
    cursor.setBlockCharFormat(format);
    cursor.setCharFormat(format);
    const int firstBlock = cursor.blockNumber();
    cursor.insertText(line, format);
    // Each paragraph the text produced is marked, from the first new one to the end, so that
    // DropOldLines counts each of them as a line.
    for (QTextBlock b = doc->findBlockByNumber(firstBlock); b.isValid(); b = b.next())
        b.setUserState(kLogLineState);
    cursor.endEditBlock();
    // Trimming follows every append, so a text with many breaks may drop many old lines at once.
    DropOldLines(doc);

    cursor.movePosition(QTextCursor::End);
    // Setting the cursor at the end replaces any cursor or selection in the pane; the view then
    // scrolls to it.
    pane->setTextCursor(cursor);
    pane->ensureCursorVisible();
}

QString LogTimeStamp(const LocalTime& t)
{
    return Two(t.hour) + QLatin1Char(':') + Two(t.minute) + QLatin1Char(':') + Two(t.second) + QLatin1Char(' ');
}

TLogPaneMenu::TLogPaneMenu(QTextEdit* pane, std::function<LocalTime()> now)
    : QObject(pane), pane_(pane), now_(std::move(now))
{
    setObjectName(QStringLiteral("logPaneMenu"));
    // The option is off when the key is missing.
    timeStamps_ = OpenProgramSettings()->value(kTimeStampsKey, false).toBool();
    pane_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, hence the mapping through the viewport; the
    // menu is built anew for each request and deletes itself once closed.
    connect(pane_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = CreateMenu(pane_);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(pane_->viewport()->mapToGlobal(pos));
    });
}

void TLogPaneMenu::SetTimeStamps(bool on)
{
    timeStamps_ = on;
    OpenProgramSettings()->setValue(kTimeStampsKey, on);
}

QString TLogPaneMenu::Prefix() const
{
    // Empty while the option is off or when no clock was given.
    return timeStamps_ && now_ ? LogTimeStamp(now_()) : QString();
}

QMenu* TLogPaneMenu::CreateMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("logMenu"));
    const auto add = [&](const char* name, const QString& text, void (TLogPaneMenu::*handler)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    const bool empty = pane_->document()->isEmpty();
    add("logCopyAction", QStringLiteral("Копировать"), &TLogPaneMenu::CopySelection)
        ->setEnabled(pane_->textCursor().hasSelection());
    add("logCopyAllAction", QStringLiteral("Копировать весь журнал"), &TLogPaneMenu::CopyAll)->setEnabled(!empty);
    QAction* selectAll = menu->addAction(QStringLiteral("Выделить всё"));
    selectAll->setObjectName(QStringLiteral("logSelectAllAction"));
    connect(selectAll, &QAction::triggered, pane_, &QTextEdit::selectAll);
    menu->addSeparator();
    add("logSaveAction", QStringLiteral("Сохранить в файл…"), &TLogPaneMenu::Save);
    add("logClearAction", QStringLiteral("Очистить"), &TLogPaneMenu::Clear)->setEnabled(!empty);
    menu->addSeparator();
    QAction* stamps = menu->addAction(QStringLiteral("Время в начале строк"));
    stamps->setObjectName(QStringLiteral("logTimeStampsAction"));
    stamps->setCheckable(true);
    stamps->setChecked(timeStamps_);
    // Each toggle writes the option to the settings at once.
    connect(stamps, &QAction::toggled, this, &TLogPaneMenu::SetTimeStamps);
    return menu;
}

void TLogPaneMenu::CopySelection()
{
    const QString text = pane_->textCursor().selection().toPlainText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TLogPaneMenu::CopyAll()
{
    QApplication::clipboard()->setText(pane_->toPlainText());
}

void TLogPaneMenu::Save()
{
    QString name = QStringLiteral("журнал.txt");
    if (now_) {
        const LocalTime t = now_();
        // The year is not padded; each of the other fields takes two digits, so month 3 gives
        // "03".
        name = QStringLiteral("журнал_%1-%2-%3_%4-%5-%6.txt")
                   .arg(t.year)
                   .arg(Two(t.month), Two(t.day), Two(t.hour), Two(t.minute), Two(t.second));
    }
    const QString path = AskSaveFileName(pane_, QStringLiteral("Сохранить журнал"), name);
    // An empty path returns without writing anything.
    if (path.isEmpty())
        return;
    QString text = pane_->toPlainText();
    // Plain text has no break after its last paragraph, so one is added and the file ends with a
    // newline; an empty log is written as an empty file.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    SaveTextFile(path, text, pane_->window());
}

void TLogPaneMenu::Clear()
{
    // clear() replaces the whole document, so the counter paragraph and its count go too, and the
    // next line goes into the empty paragraph.
    pane_->clear();
}

}  // namespace rzk
