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
    // The error for a text that is not a whole number. The text came from the
    // device (Windows-1251 bytes); Text() keeps it so that the error box can
    // show it decoded.
    explicit EConvertError(std::string_view text) : std::runtime_error(MessageFor(text)), text_(text) {}

    const std::string& Text() const { return text_; }

    // The Russian message naming the text as given (UTF-8 when the caller has
    // decoded it).
    static std::string MessageFor(std::string_view text)
    {
        return "'" + std::string(text) + "' не является допустимым целым числом";
    }

private:
    std::string text_;
};

// A decimal whole number with an optional sign; leading blanks are allowed,
// nothing else. Raises EConvertError otherwise (also for an empty text or a
// value outside 32 bits).
int StrToInt(std::string_view text);

// The same rule without raising: false when the text is not a whole number.
bool TryStrToInt(std::string_view text, int& value);

}  // namespace rzk
