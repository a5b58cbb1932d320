#pragma once
// The lists of commands the device accepts from each of its five dispatcher
// numbers. The program does not read the device's notation of a list: a reply
// is kept as a line as it came, and a line becomes a write command by two
// characters ("$" to "!", the reply letter "u" to "U").
#include <optional>
#include <string>
#include <string_view>

namespace rzk {

// The read request for the list of number 1-5: "!RZCu" + the number.
std::string AllowedCommandsRequest(int number);

// The line a "u" or "U" reply adds to the list: the frame text without its
// two checksum digits; none for a text shorter than five characters.
std::optional<std::string> AllowedCommandsLine(std::string_view frame);

// A listed line made a write command: a leading "$" becomes "!", a fifth
// character "u" becomes "U"; everything else stays.
std::string AllowedCommandsWrite(std::string line);

}  // namespace rzk
