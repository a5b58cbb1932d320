#include "protocol/field_rules.h"

namespace rzk {

std::string FieldWriteProblem(SettingsGroupId, std::string_view, std::string_view value)
{
    // A line break ends a command on the line (and a tag's value inside a
    // block): such a value would reach the device cut in two.
    if (value.find_first_of("\r\n") != std::string_view::npos)
        return "содержит перевод строки";
    return {};
}

}  // namespace rzk
