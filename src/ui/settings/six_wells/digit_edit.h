#pragma once
// The plain level edits of the six-well window: they hold a whole number of
// centimetres as typed, so they take digits only. Whatever reaches the text
// (a typed key, a paste from the keyboard, the menu or the middle button, a
// drop) keeps its digits and loses every other character; Backspace, Delete,
// the arrows and the editing shortcuts work as in any edit.
#include <QLineEdit>
#include <QValidator>

namespace rzk {

// Drops every character that is not a digit "0"-"9", keeping the cursor
// behind the same digits.
class DigitsOnlyValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

class TDigitEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDigitEdit(QWidget* parent = nullptr);

    // The width the edit needs to show `digits` digits whole in its font,
    // whichever digits they are: their advance, the edit's inner margins and
    // the cursor behind them, framed by the style.
    int WidthToShow(int digits) const;
};

}  // namespace rzk
