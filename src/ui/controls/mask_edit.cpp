/*
 * Parses a mask into one Position per shown character, each a literal or a place with a kind, a
 * required flag and a case mode. It converts between three forms: the filling (one QChar per
 * position, null when unfilled), the displayed text and the value. TsMaskEdit keeps the filling as
 * its state and sends key, input-method, paste, cut and menu actions through TypeText, ErasePlace
 * or ClearRange. It then calls Render to show the filling and NotifyIfChanged to emit ValueChanged
 * when the value differs. Changes made through the base class come back in OnBaseTextChanged and
 * are parsed again; the rendering_ flag keeps the widget's own writes from re-entering it.
 */
#include "ui/controls/mask_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace rzk {

// ---------------------------------------------------------------------------
// EditMaskFormat

namespace {

// Splits the mask at its unescaped ";" characters.
QStringList SplitFields(const QString& mask)
{
    QStringList fields;
    QString current;
    // Only the first two unescaped ';' split, so there are one to three fields and any further ';'
    // stays in the third. An escape is copied with its backslash, for the constructor to read it
    // as a literal: "99,9;0;*" gives "99,9", "0" and "*".
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // A backslash that is the last character has nothing to escape and is copied as a plain
        // character.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            current += c;
            current += mask.at(++i);
        } else if (c == QLatin1Char(';') && fields.size() < 2) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    fields << current;
    return fields;
}

bool IsAsciiDigit(QChar c)
{
    // Only 0 to 9 pass; other Unicode digits are refused.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

EditMaskFormat::EditMaskFormat(const QString& mask) : mask_(mask)
{
    const QStringList fields = SplitFields(mask);
    const QString& chars = fields.at(0);
    // Literals are left out of the value only when the second field is exactly "0"; an empty
    // second field still keeps them.
    if (fields.size() > 1)
        keepLiterals_ = !(fields.at(1).size() == 1 && fields.at(1).at(0) == QLatin1Char('0'));
    // Only the first character of the third field counts; an empty third field keeps '_'.
    if (fields.size() > 2 && !fields.at(2).isEmpty())
        blank_ = fields.at(2).at(0);

    // The case mode set by '>', '<' or '<>' is copied to every later position, literals included,
    // until the next such directive.
    CaseMode caseMode = CaseMode::Keep;
    for (int i = 0; i < chars.size(); ++i) {
        const QChar c = chars.at(i);
        Position p;
        p.caseMode = caseMode;
        switch (c.unicode()) {
        case '\\':
            // A trailing backslash adds no position.
            if (i + 1 < chars.size()) {
                p.literal = chars.at(++i);
                positions_ << p;
            }
            continue;
        case '!':
            // '!' only sets reverse_ and takes no position.
            reverse_ = true;
            continue;
        case '>':
            caseMode = CaseMode::Upper;
            continue;
        case '<':
            // '<' directly followed by '>' is read as the pair "<>", and both characters are
            // consumed.
            if (i + 1 < chars.size() && chars.at(i + 1) == QLatin1Char('>')) {
                caseMode = CaseMode::Keep;
                ++i;
            } else {
                caseMode = CaseMode::Lower;
            }
            continue;
        case '_':
            // '_' is a literal blank, not a place.
            p.literal = QLatin1Char(' ');
            break;
        case '0':
        case '9':
            p.kind = PlaceKind::Digit;
            // '0' is required and '9' optional; in the pairs below, the upper-case letter is
            // required and the lower-case one optional.
            p.required = c == QLatin1Char('0');
            break;
        case '#':
            p.kind = PlaceKind::DigitOrSign;
            break;
        case 'L':
        case 'l':
            p.kind = PlaceKind::Letter;
            p.required = c == QLatin1Char('L');
            break;
        case 'A':
        case 'a':
            p.kind = PlaceKind::AlphaNumeric;
            p.required = c == QLatin1Char('A');
            break;
        case 'C':
        case 'c':
            p.kind = PlaceKind::AnyChar;
            p.required = c == QLatin1Char('C');
            break;
        default:
            // Any other character, such as ',' or '(', becomes a literal shown as is.
            p.literal = c;
            break;
        }
        positions_ << p;
    }
}

bool EditMaskFormat::IsPlace(int pos) const
{
    // Positions out of range, negative ones included, count as no place.
    return pos >= 0 && pos < positions_.size() && positions_.at(pos).kind != PlaceKind::Literal;
}

bool HasDecimalComma(const QString& mask)
{
    // Looks only at the text before the first ';', so a ',' given as the blank (as in "99;0;,") is
    // not counted.
    return mask.section(QLatin1Char(';'), 0, 0).contains(QLatin1Char(','));
}

int EditMaskFormat::PlaceCount() const
{
    int n = 0;
    for (int i = 0; i < Length(); ++i)
        n += IsPlace(i) ? 1 : 0;
    return n;
}

int EditMaskFormat::FilledPlaceCount(const Filling& f) const
{
    int n = 0;
    // Iterates the filling, so a filling shorter than the mask counts only the positions it has.
    for (int i = 0; i < f.size(); ++i)
        if (IsPlace(i) && !f.at(i).isNull())
            ++n;
    return n;
}

QChar EditMaskFormat::Accept(int pos, QChar c) const
{
    // Every place refuses blanks and non-printable characters, which lets a typed blank mean
    // "unfilled" instead.
    if (!IsPlace(pos) || c.isSpace() || !c.isPrint())
        return QChar();
    const Position& p = positions_.at(pos);
    bool ok = false;
    switch (p.kind) {
    case PlaceKind::Digit:
        ok = IsAsciiDigit(c);
        break;
    case PlaceKind::DigitOrSign:
        ok = IsAsciiDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('-');
        break;
    case PlaceKind::Letter:
        // Letters of any script are taken, Cyrillic included.
        ok = c.isLetter();
        break;
    case PlaceKind::AlphaNumeric:
        ok = c.isLetter() || IsAsciiDigit(c);
        break;
    case PlaceKind::AnyChar:
        ok = true;
        break;
    case PlaceKind::Literal:
        break;
    }
    if (!ok)
        return QChar();
    // Case is converted only after the check, so "a" in an upper-case place is stored as "A".
    if (p.caseMode == CaseMode::Upper)
        return c.toUpper();
    if (p.caseMode == CaseMode::Lower)
        return c.toLower();
    return c;
}

QString EditMaskFormat::Display(const Filling& f) const
{
    QString out;
    out.reserve(positions_.size());
    // A filling shorter than the mask shows its missing places as blank_.
    for (int i = 0; i < positions_.size(); ++i) {
        const Position& p = positions_.at(i);
        if (p.kind == PlaceKind::Literal)
            out += p.literal;
        else
            out += (i < f.size() && !f.at(i).isNull()) ? f.at(i) : blank_;
    }
    return out;
}

QString EditMaskFormat::Value(const Filling& f) const
{
    // Up to the last filled place; with literals kept, literals before it too.
    int last = -1;
    // With "99-99" filled as 1, unfilled, literal, 3, unfilled, the value is "1 -3" with literals
    // kept and "1 3" without; nothing after the last filled place is written, literal or place.
    for (int i = 0; i < positions_.size() && i < f.size(); ++i)
        if (IsPlace(i) && !f.at(i).isNull())
            last = i;
    QString out;
    for (int i = 0; i <= last; ++i) {
        const Position& p = positions_.at(i);
        if (p.kind == PlaceKind::Literal) {
            if (keepLiterals_)
                out += p.literal;
        } else {
            out += f.at(i).isNull() ? QLatin1Char(' ') : f.at(i);
        }
    }
    return out;
}

EditMaskFormat::Filling EditMaskFormat::FromValue(const QString& value) const
{
    Filling f = EmptyFilling();
    int pos = 0;
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (keepLiterals_) {
            // The value carries the literals: a literal character where the
            // mask has that literal is passed over.
            while (pos < positions_.size() && !IsPlace(pos) && positions_.at(pos).literal != c)
                ++pos;
            // With "99-99" and literals kept, both "12-34" and "1234" fill 1, 2, 3, 4: the '-'
            // matches the literal and is consumed, while '3' walks past the literal to the next
            // place.
            if (pos < positions_.size() && !IsPlace(pos)) {
                ++pos;
                continue;
            }
        }
        // Without kept literals, a literal character reaches a place, is refused there and is
        // skipped.
        pos = NextPlace(pos);
        // Characters beyond the last place are dropped.
        if (pos < 0)
            break;
        if (c == QLatin1Char(' ')) {
            ++pos;  // a blank leaves its place unfilled
            continue;
        }
        // A refused character does not advance pos, so the next character tries the same place.
        const QChar accepted = Accept(pos, c);
        if (accepted.isNull())
            continue;  // not for this place: skipped
        f[pos++] = accepted;
    }
    return f;
}

bool EditMaskFormat::FromDisplay(const QString& text, Filling* out) const
{
    // A text of another length, or one with a changed literal, is not in displayed form;
    // OnBaseTextChanged then falls back to FromValue.
    if (text.size() != positions_.size())
        return false;
    Filling f = EmptyFilling();
    for (int i = 0; i < positions_.size(); ++i) {
        const QChar c = text.at(i);
        if (!IsPlace(i)) {
            if (c != positions_.at(i).literal)
                return false;
        } else if (c != blank_) {
            // blank_ is tested before Accept, so a blank_ character that the place could take is
            // still read as unfilled; a plain space also reads as unfilled.
            const QChar accepted = Accept(i, c);
            if (accepted.isNull() && c != QLatin1Char(' '))
                return false;
            f[i] = accepted;
        }
    }
    *out = f;
    return true;
}

bool EditMaskFormat::IsComplete(const Filling& f) const
{
    // A filling shorter than the mask counts its missing required places as unfilled.
    for (int i = 0; i < positions_.size(); ++i)
        if (IsPlace(i) && positions_.at(i).required && (i >= f.size() || f.at(i).isNull()))
            return false;
    return true;
}

int EditMaskFormat::NextPlace(int from) const
{
    // A negative start is treated as 0.
    for (int i = qMax(0, from); i < positions_.size(); ++i)
        if (IsPlace(i))
            return i;
    return -1;
}

int EditMaskFormat::PreviousPlace(int before) const
{
    // The start is clamped to Length(), so before = Length() finds the last place and before = 0
    // finds none.
    for (int i = qMin(before, int(positions_.size())) - 1; i >= 0; --i)
        if (IsPlace(i))
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// TsMaskEdit

TsMaskEdit::TsMaskEdit(QWidget* parent) : QLineEdit(parent)
{
    // Drops are refused; the other ways of inserting text are overridden below.
    setAcceptDrops(false);
    // Every change to the shown text reaches OnBaseTextChanged; the widget's own writes set
    // rendering_ so that it ignores them.
    connect(this, &QLineEdit::textChanged, this, &TsMaskEdit::OnBaseTextChanged);
}

TsMaskEdit::TsMaskEdit(const QString& mask, QWidget* parent) : TsMaskEdit(parent)
{
    SetEditMask(mask);
}

void TsMaskEdit::SetEditMask(const QString& mask)
{
    // The value is read under the old mask, before format_ is replaced.
    const QString value = Text();
    format_ = EditMaskFormat(mask);
    if (format_.IsEmpty()) {
        filling_.clear();
        // 32767 is QLineEdit's default maximum length, the plain edit's usual limit.
        setMaxLength(32767);
        rendering_ = true;
        QLineEdit::setText(value);
        rendering_ = false;
    } else {
        // Characters that the new places refuse are lost from the value; any change is emitted
        // below.
        filling_ = format_.FromValue(value);
        // A shorter mask makes the base class cut the old shown text; that
        // cut text is no value and must not be read back.
        rendering_ = true;
        setMaxLength(format_.Length());
        rendering_ = false;
        Render(0);
    }
    NotifyIfChanged();
}

QString TsMaskEdit::Text() const
{
    // Without a mask the shown text is the value.
    if (format_.IsEmpty())
        return QLineEdit::text();
    return format_.Value(filling_);
}

void TsMaskEdit::SetText(const QString& value)
{
    if (format_.IsEmpty()) {
        rendering_ = true;
        QLineEdit::setText(value);
        rendering_ = false;
    } else {
        filling_ = format_.FromValue(value);
        // Putting a value in moves the cursor to the start.
        Render(0);
    }
    NotifyIfChanged();
}

bool TsMaskEdit::IsMaskComplete() const
{
    return format_.IsEmpty() || format_.IsComplete(filling_);
}

void TsMaskEdit::Render(int cursor)
{
    rendering_ = true;
    // The displayed text always has exactly Length() characters, the maximum length set in
    // SetEditMask.
    QLineEdit::setText(format_.Display(filling_));
    rendering_ = false;
    setCursorPosition(qBound(0, cursor, format_.Length()));
}

void TsMaskEdit::NotifyIfChanged()
{
    const QString value = Text();
    // lastValue_ starts empty, so the first non-empty value emits; a refused keystroke leaves the
    // value as it was and emits nothing.
    if (value != lastValue_) {
        lastValue_ = value;
        emit ValueChanged(value);
    }
}

void TsMaskEdit::OnBaseTextChanged(const QString& text)
{
    // A change that did not come through the mask rules (a call through the
    // base class, its undo, a platform action): bring it back under the mask.
    if (rendering_)
        return;
    if (format_.IsEmpty()) {
        NotifyIfChanged();
        return;
    }
    EditMaskFormat::Filling f;
    // Undo, or a base-class setText of a shown text, parses in display form; anything else is read
    // as a value. With "99-99;1;_", "12-__" is in display form, while "1234" has four characters,
    // not five, and is read as a value.
    if (!format_.FromDisplay(text, &f))
        f = format_.FromValue(text);
    filling_ = f;
    // The cursor stays where the base class left it, bounded by Render.
    const int cursor = cursorPosition();
    Render(cursor);
    NotifyIfChanged();
}

void TsMaskEdit::TypeText(const QString& text)
{
    if (isReadOnly())
        return;
    int cursor = cursorPosition();
    // A selection is emptied first, and typing starts at its start.
    if (hasSelectedText()) {
        const int start = selectionStart();
        ClearRange(start, start + selectedText().size());
        cursor = start;
    }
    for (const QChar c : text) {
        const int place = format_.NextPlace(cursor);
        // Characters left over once no place remains are dropped.
        if (place < 0)
            break;
        // A blank empties the place it lands on and moves on, so typing "1 3" leaves the second
        // place unfilled.
        if (c == QLatin1Char(' ')) {
            filling_[place] = QChar();
        } else {
            const QChar accepted = format_.Accept(place, c);
            if (accepted.isNull())
                continue;  // refused: the place stays as it was
            filling_[place] = accepted;
        }
        // With "99-99", the cursor at 1 and "23" typed, '2' fills place 1 and the cursor skips the
        // '-' to 3; '3' fills place 3 and the cursor ends at 4.
        cursor = place + 1;
        const int next = format_.NextPlace(cursor);
        // Past the last place there is no next one, so the cursor stays just after the filled
        // place.
        if (next >= 0)
            cursor = next;
    }
    Render(cursor);
    NotifyIfChanged();
}

void TsMaskEdit::ClearRange(int from, int to)
{
    // Literals inside the range are kept; the range is bounded by the filling's size.
    for (int i = qMax(0, from); i < to && i < filling_.size(); ++i)
        if (format_.IsPlace(i))
            filling_[i] = QChar();
}

void TsMaskEdit::Backspace()
{
    ErasePlace(false);
}

void TsMaskEdit::DeleteForward()
{
    ErasePlace(true);
}

void TsMaskEdit::ErasePlace(bool forward)
{
    if (isReadOnly())
        return;
    if (hasSelectedText()) {
        const int start = selectionStart();
        ClearRange(start, start + selectedText().size());
        Render(start);
    } else {
        const int cursor = cursorPosition();
        const int place = forward ? format_.NextPlace(cursor) : format_.PreviousPlace(cursor);
        if (place < 0)
            return;
        // With "12-34" and the cursor at 3 after the '-', Backspace empties the '2' at place 1 and
        // moves the cursor there; Delete at 3 empties the '3' and the cursor stays.
        filling_[place] = QChar();
        Render(forward ? cursor : place);
    }
    NotifyIfChanged();
}

void TsMaskEdit::CutSelection()
{
    if (!hasSelectedText())
        return;
    // copy() is the base class's, so what is copied is the shown selection, literals and blank
    // characters included.
    copy();
    // The selection is emptied only when the edit is editable and its echo mode is Normal.
    if (!isReadOnly() && echoMode() == QLineEdit::Normal)
        Backspace();
}

void TsMaskEdit::PasteFrom(const QString& text)
{
    if (isReadOnly())
        return;
    // CR and LF are removed so that a text of several lines fills the places one after another.
    QString clean;
    for (const QChar c : text)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            clean += c;
    TypeText(clean);
}

void TsMaskEdit::keyPressEvent(QKeyEvent* event)
{
    if (format_.IsEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The editing shortcuts are tested before the printable-text branch, so each goes through the
    // mask rather than the base class.
    if (event == QKeySequence::Paste) {
        PasteFrom(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        event->accept();
        return;
    }
    if (event == QKeySequence::Cut) {
        CutSelection();
        event->accept();
        return;
    }
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        event->accept();  // the mask keeps no undo history
        return;
    }
    if (event == QKeySequence::Delete || event == QKeySequence::DeleteEndOfWord ||
        event == QKeySequence::DeleteEndOfLine) {
        // Delete to end of line without a selection empties every place from the cursor on;
        // otherwise it, Delete and Delete to end of word empty the selection or a single place.
        if (event == QKeySequence::DeleteEndOfLine && !hasSelectedText()) {
            ClearRange(cursorPosition(), format_.Length());
            Render(cursorPosition());
            NotifyIfChanged();
        } else {
            DeleteForward();
        }
        event->accept();
        return;
    }
    // Backspace and Delete to start of word empty only the selection or one place.
    if (event->key() == Qt::Key_Backspace || event == QKeySequence::DeleteStartOfWord) {
        Backspace();
        event->accept();
        return;
    }
    if (event == QKeySequence::DeleteCompleteLine) {
        // Delete complete line empties every place and puts the cursor at the start.
        filling_ = format_.EmptyFilling();
        Render(0);
        NotifyIfChanged();
        event->accept();
        return;
    }
    // Navigation, selection, copy, Return / Enter and Escape: as in any edit.
    const int key = event->key();
    const bool navigation = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End ||
                            key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter ||
                            key == Qt::Key_Escape || event == QKeySequence::Copy || event == QKeySequence::SelectAll;
    if (navigation) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    // Shift, keypad and group-switch modifiers do not stop typing; Ctrl+Alt is allowed because
    // AltGr is reported as Ctrl+Alt on Windows.
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Each character of the key's text must be printable; an empty text is not typing.
    bool printable = !text.isEmpty();
    for (const QChar c : text)
        printable = printable && c.isPrint();
    if (printable && (mods == Qt::NoModifier || mods == (Qt::ControlModifier | Qt::AltModifier))) {
        TypeText(text);
        event->accept();
        return;
    }
    event->ignore();  // shortcuts of the window
}

void TsMaskEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (format_.IsEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only committed text is typed; pre-edit text is not shown.
    if (!event->commitString().isEmpty())
        TypeText(event->commitString());
    event->accept();
}

void TsMaskEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (!format_.IsEmpty() && event->button() == Qt::MiddleButton) {
        // The X11 selection paste goes through the mask as well.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        // The event is accepted even when nothing is pasted, so the base class never pastes past
        // the mask.
        if (clipboard->supportsSelection() && !isReadOnly())
            PasteFrom(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
    // A click into an empty edit puts the cursor on the first place, past any leading literals:
    // with "(999)" at 1; a mask without places gives 0.
    if (!format_.IsEmpty() && !hasSelectedText() && FilledPlaceCount() == 0)
        setCursorPosition(qMax(0, format_.NextPlace(0)));
}

void TsMaskEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The same placement applies when the focus arrives in an empty edit.
    if (!format_.IsEmpty() && !hasSelectedText() && FilledPlaceCount() == 0)
        setCursorPosition(qMax(0, format_.NextPlace(0)));
}

void TsMaskEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (format_.IsEmpty()) {
        QLineEdit::contextMenuEvent(event);
        return;
    }
    // The standard menu's editing actions would bypass the mask: build the
    // same menu with actions that go through it.
    QMenu menu(this);
    const bool editable = !isReadOnly();
    // QLineEdit::tr gives these strings the base class's translation context.
    QAction* cut = menu.addAction(QLineEdit::tr("Cu&t"), this, [this] { CutSelection(); });
    cut->setEnabled(editable && hasSelectedText());
    QAction* copyAction = menu.addAction(QLineEdit::tr("&Copy"), this, [this] { copy(); });
    copyAction->setEnabled(hasSelectedText());
    QAction* paste = menu.addAction(QLineEdit::tr("&Paste"), this,
                                    [this] { PasteFrom(QGuiApplication::clipboard()->text(QClipboard::Clipboard)); });
    // Paste is enabled from the clipboard's text, not from the selection buffer.
    paste->setEnabled(editable && !QGuiApplication::clipboard()->text().isEmpty());
    QAction* del = menu.addAction(QLineEdit::tr("Delete"), this, [this] {
        // Delete acts only on a selection, never on a single place.
        if (hasSelectedText())
            DeleteForward();
    });
    del->setEnabled(editable && hasSelectedText());
    menu.addSeparator();
    menu.addAction(QLineEdit::tr("Select All"), this, [this] { selectAll(); });
    // exec runs the menu modally; the menu is destroyed when this function returns.
    menu.exec(event->globalPos());
}

}  // namespace rzk
