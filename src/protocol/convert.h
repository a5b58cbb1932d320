#pragma once
// Number conversion of reply fields. A field that is not a whole number raises
// EConvertError, whose Russian message names the offending text; the reply
// handler that asked stops there and the application shows the error box.
#include <stdexcept>
#include <string>
#include <string_view>

namespace rzk {

class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decimal whole number with an optional sign; leading blanks are allowed,
// nothing else. Raises EConvertError otherwise (also for an empty text or a
// value outside 32 bits).
int StrToInt(std::string_view text);

// The same rule without raising: false when the text is not a whole number.
bool TryStrToInt(std::string_view text, int& value);

}  // namespace rzk
