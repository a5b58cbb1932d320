#include "ui/settings/six_wells/digit_edit.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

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

int TDigitEdit::WidthToShow(int digits) const
{
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QString(digits, QLatin1Char(digit))));
    // A line edit keeps 2 px free on either side of its text, inside its
    // text margins, and draws the cursor (1 px) behind the last character.
    constexpr int kInnerMargin = 2;
    constexpr int kCursor = 1;
    const QMargins margins = textMargins();
    const int text = widest + 2 * kInnerMargin + kCursor + margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, metrics.height()), this).width();
}

}  // namespace rzk
