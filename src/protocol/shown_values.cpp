/*
 * Builds the texts shown to the engineer for a few wire values: the operating mode's name, and a
 * phone line as a formatted number with its rights. ShownFieldValue serves stored fields, and
 * ShownWrite reads an outgoing write command back into label and value pairs. An empty string or
 * nothing means the value has no readable form.
 */
#include "protocol/shown_values.h"

#include "protocol/phones.h"

namespace rzk {

namespace {

bool AllZeros(std::string_view text)
{
    // Empty text does not count as all zeros.
    return !text.empty() && text.find_first_not_of('0') == std::string_view::npos;
}

std::string ModeName(std::string_view value)
{
    // Only a single digit from 0 up to the table size has a name; "12" or "" give an empty result.
    if (value.size() == 1 && value[0] >= '0' && value[0] < '0' + static_cast<int>(kOperatingModeNames.size()))
        return std::string(kOperatingModeNames[static_cast<std::size_t>(value[0] - '0')]);
    return {};
}

}  // namespace

std::string ShownPhoneLine(std::string_view line)
{
    if (AllZeros(line))
        return "не задан";
    // The line must be '8', then kPhoneDigits digits, then at most two more characters.
    if (line.size() < 1 + kPhoneDigits || line[0] != '8' || line.size() > 1 + kPhoneDigits + 2)
        return {};
    const std::string digits = PhoneDigits(line);
    if (!IsValidPhoneNumber(digits))
        return {};
    // Each of the trailing characters must be 0 or 1.
    for (char c : line.substr(1 + kPhoneDigits))
        if (c != '0' && c != '1')
            return {};
    std::string shown =
        "8(" + digits.substr(0, 3) + ")" + digits.substr(3, 3) + "-" + digits.substr(6, 2) + "-" + digits.substr(8, 2);
    // Rights follow the number, voice first, then alarm.
    if (PhoneVoiceRight(line))
        shown += ", голосовая связь";
    if (PhoneAlarmRight(line))
        shown += ", аварийная рассылка";
    return shown;
}

std::string ShownFieldValue(SettingsGroupId group, std::string_view name, std::string_view value)
{
    switch (group) {
    case SettingsGroupId::Mode:
        return name == "mode" ? ModeName(value) : std::string();
    case SettingsGroupId::Phones:
        return ShownPhoneLine(value);
    default:
        break;
    }
    return {};
}

std::optional<std::vector<std::pair<std::string, std::string>>> ShownWrite(std::string_view command)
{
    const auto starts = [&](std::string_view prefix) { return command.substr(0, prefix.size()) == prefix; };
    // "!RZSR" followed by a mode digit gives one pair, labelled with the mode's title.
    if (starts("!RZSR")) {
        const std::string mode = ModeName(command.substr(5));
        if (mode.empty())
            return std::nullopt;
        return std::vector<std::pair<std::string, std::string>>{{"Режим работы", mode}};
    }
    // The digit after "!RZSF" picks number 1..kPhoneCount, and the rest of the command is the
    // phone line.
    if (starts("!RZSF") && command.size() > 5 && command[5] >= '1' && command[5] < '1' + kPhoneCount) {
        const std::string number = ShownPhoneLine(command.substr(6));
        if (number.empty())
            return std::nullopt;
        return std::vector<std::pair<std::string, std::string>>{
            {"Номер телефона " + std::string(1, command[5]), number}};
    }
    return std::nullopt;
}

}  // namespace rzk
