#pragma once
// Masked edit of the windows: telephone numbers, level values, sensor values,
// calibration coefficient and bus numbers.
//
// Mask notation: "<mask characters>;<keep literals>;<blank>".
//   Field 1, the places of the edit:
//     "0" digit, required          "9" digit, optional
//     "#" digit or "+"/"-", optional
//     "L" letter, required         "l" letter, optional
//     "A" letter or digit, required "a" letter or digit, optional
//     "C" any character, required  "c" any character, optional
//     "\" the next character is a literal
//     "_" a literal blank
//     ">" upper-case the following places, "<" lower-case them, "<>" neither
//     "!" accepted and ignored (see below)
//     any other character is a literal shown as is (",", ".", "(", ")", "-", "8"...)
//   Field 2: "0" = literals are not part of the value, anything else = they are.
//   Field 3: the character shown in an unfilled place (default "_").
//   Fields 2 and 3 may be left out. An empty mask makes a plain edit.
//
// Value (Text()): with literals not kept, the characters of the places in
// order; unfilled places at the end are dropped, unfilled places inside read
// as blanks (" "). Putting a value in (SetText) fills the places from the
// left; a character that the place cannot take is skipped, a blank leaves the
// place unfilled. A blank typed or put into any place leaves it unfilled, so
// the value read back is always the value put in (for characters the places
// accept).
//
// "!" (in the classic notation: optional places kept as leading blanks) is
// accepted and otherwise ignored: every value of the windows is put in and
// read from the left (the device's ten telephone digits, the level digits,
// the sensor texts), so the edit fills and trims on the same side whatever
// the directive says. EditMask() returns the mask as given, "!" included.
//
// Typing overwrites the place at or after the cursor and moves the cursor to
// the next place, skipping the literals; a character the place does not take
// is refused. Backspace and Delete empty places and never move the literals.
// Losing the focus never raises an error: the windows check completeness
// themselves when they write.
#include <QChar>
#include <QLineEdit>
#include <QString>
#include <QVector>

namespace rzk {

// The parsed mask: pure data and rules, no widget.
class EditMaskFormat {
public:
    enum class PlaceKind {
        Literal,
        Digit,         // 0 / 9
        DigitOrSign,   // #
        Letter,        // L / l
        AlphaNumeric,  // A / a
        AnyChar,       // C / c
    };
    enum class CaseMode { Keep, Upper, Lower };
    struct Position {
        PlaceKind kind = PlaceKind::Literal;
        bool required = false;
        QChar literal;  // for Literal positions
        CaseMode caseMode = CaseMode::Keep;
    };

    EditMaskFormat() = default;
    explicit EditMaskFormat(const QString& mask);

    const QString& Mask() const { return mask_; }
    bool IsEmpty() const { return positions_.isEmpty(); }
    bool KeepLiterals() const { return keepLiterals_; }
    QChar Blank() const { return blank_; }
    bool ReverseDirective() const { return reverse_; }  // "!" was present (no effect)

    const QVector<Position>& Positions() const { return positions_; }
    int Length() const { return positions_.size(); }
    bool IsPlace(int pos) const;
    // The character as a place at `pos` stores it, or a null QChar when the
    // place does not take it (blanks are never taken: they leave a place unfilled).
    QChar Accept(int pos, QChar c) const;

    // A filling is one QChar per position; a null QChar is an unfilled place
    // (literal positions are ignored).
    using Filling = QVector<QChar>;
    Filling EmptyFilling() const { return Filling(positions_.size()); }
    QString Display(const Filling& f) const;  // literals, characters, blanks shown as Blank()
    QString Value(const Filling& f) const;    // the value rules above
    // The number of places (the positions that take a character), and of
    // those a filling has filled.
    int PlaceCount() const;
    int FilledPlaceCount(const Filling& f) const;
    Filling FromValue(const QString& value) const;
    // A text in the displayed form (literals at their positions, Blank() for
    // unfilled places) back to its filling; false when the text is not in that form.
    bool FromDisplay(const QString& text, Filling* out) const;
    bool IsComplete(const Filling& f) const;  // every required place filled
    int NextPlace(int from) const;            // first place at or after `from`, -1 if none
    int PreviousPlace(int before) const;      // last place before `before`, -1 if none

private:
    QString mask_;
    QVector<Position> positions_;
    bool keepLiterals_ = true;
    QChar blank_ = QLatin1Char('_');
    bool reverse_ = false;
};

// Whether a mask (its first section) shows a decimal comma: the level
// edits' masks such as "99,9;0;*".
bool HasDecimalComma(const QString& mask);

class TsMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TsMaskEdit(QWidget* parent = nullptr);
    TsMaskEdit(const QString& mask, QWidget* parent = nullptr);

    QString EditMask() const { return format_.Mask(); }
    // Changes the mask, keeping of the current value what the new places take:
    // the value is put into the new places as SetText puts it (in order, a
    // blank inside stays an unfilled place), whatever the old or new length.
    // The maximum length becomes the length of the shown text.
    void SetEditMask(const QString& mask);

    // The value (see the rules above).
    QString Text() const;
    void SetText(const QString& value);
    // The text as shown: literals, characters and the blank character.
    QString EditText() const { return QLineEdit::text(); }
    // Every required place is filled (always true without a mask).
    bool IsMaskComplete() const;
    // Number of places filled / of places in the mask.
    int FilledPlaceCount() const { return format_.FilledPlaceCount(filling_); }
    int PlaceCount() const { return format_.PlaceCount(); }

    // The base class's names, kept to the mask rules.
    void setText(const QString& value) { SetText(value); }
    void insert(const QString& text) { PasteFrom(text); }
    QString text() const = delete;  // ambiguous: use Text() or EditText()

public slots:
    void clear() { SetText(QString()); }

signals:
    // The value changed, by typing or by the program.
    void ValueChanged(const QString& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void Render(int cursor);
    void TypeText(const QString& text);
    void ClearRange(int from, int to);  // display positions [from, to)
    void Backspace();
    void DeleteForward();
    // Empties the selection, or else the place before the cursor (moving onto
    // it) or the one at or after it (the cursor stays).
    void ErasePlace(bool forward);
    void CutSelection();
    void PasteFrom(const QString& text);
    void OnBaseTextChanged(const QString& text);
    void NotifyIfChanged();

    EditMaskFormat format_;
    EditMaskFormat::Filling filling_;
    QString lastValue_;
    bool rendering_ = false;
};

}  // namespace rzk
