/*
 * TryStrToInt parses by hand: leading blanks, one optional sign, then digits only, summed in 64
 * bits. StrToInt throws EConvertError carrying the text when parsing fails.
 */
#include "protocol/convert.h"

#include <limits>

namespace rzk {

bool TryStrToInt(std::string_view text, int& value)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Text of blanks only, or a lone sign, fails here. Trailing blanks fail in the loop.
    if (i == text.size())
        return false;
    long long n = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        if (n > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    if (negative)
        n = -n;
    if (n > std::numeric_limits<int>::max() || n < std::numeric_limits<int>::min())
        return false;
    value = static_cast<int>(n);
    return true;
}

int StrToInt(std::string_view text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(text);
    return value;
}

}  // namespace rzk
