#include "ui/settings/six_wells/digit_edit.h"

namespace rzk {

namespace {
bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
}  // namespace

QValidator::State DigitsOnlyValidator::validate(QString& input, int& pos) const
{
    QString digits;
    digits.reserve(input.size());
    int cursor = 0;
    for (int i = 0; i < input.size(); ++i) {
        if (!IsAsciiDigit(input.at(i)))
            continue;
        digits.append(input.at(i));
        if (i < pos)
            ++cursor;
    }
    input = digits;
    pos = cursor;
    return Acceptable;
}

TDigitEdit::TDigitEdit(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new DigitsOnlyValidator(this));
}

}  // namespace rzk
