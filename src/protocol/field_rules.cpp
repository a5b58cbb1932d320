/*
 * Decides whether a value, or a whole settings group, may be sent to the device. RuleOf picks a
 * field's rule, either fixed per group or from a tagged block's table. FieldWriteProblem then
 * tests the value's length, then the characters the device would read as structure, then its form,
 * and returns the first failure as a Russian phrase. GroupWriteProblem runs that over every field
 * of a read group after checking that each name is known and not repeated beyond its limit, then
 * adds whole-group checks; BlockWriteProblem sends a window's built fields through the same path.
 */
#include "protocol/field_rules.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "protocol/convert.h"
#include "protocol/drainage_block.h"
#include "protocol/ftp_block.h"
#include "protocol/options_block.h"
#include "protocol/water_block.h"

namespace rzk {

namespace {

using Id = SettingsGroupId;

using Form = FieldForm;
using Rule = FieldRule;

// The rule of a tagged block's field, from the block's table.
template <typename Tags> std::optional<Rule> RuleIn(const Tags& tags, std::string_view field)
{
    // A linear search by name: the first tag with that name wins, and a name missing from the
    // table gives no rule.
    for (const auto& tag : tags)
        if (tag.name == field)
            return tag.rule;
    return std::nullopt;
}

int NumberOf(std::string_view field)
{
    int n = 0;
    // Accepts only "1" to "99" written without sign or leading zero, so "01", "+1" and "100" all
    // give 0, which no numbered group accepts. The explicit sign test rejects "+5" and "-5"
    // whatever the conversion makes of them.
    if (field.empty() || field.size() > 2 || field.front() == '0' || !TryStrToInt(field, n) || field.front() == '+' ||
        field.front() == '-')
        return 0;
    return n;
}

std::optional<Rule> RuleOf(Id id, std::string_view field)
{
    switch (id) {
    case Id::Mode:
        if (field == "mode")
            return Rule{1, Form::Choice, 0, "0|1|"};
        break;
    case Id::Phones: {
        const int n = NumberOf(field);
        if (n >= 1 && n <= 5)
            return Rule{n <= 2 ? 13u : 11u, Form::PhoneLine};
        break;
    }
    case Id::DeviceTable: {
        const int n = NumberOf(field);
        if (n >= 1 && n <= 32)
            return Rule{5, Form::DeviceRecord};
        break;
    }
    case Id::Ftp:
        return RuleIn(kFtpTags, field);
    case Id::TransferModes:
        // Exactly four flags: minBytes and maxBytes are both 4.
        if (field == "modes")
            return Rule{4, Form::Flags, 4};
        break;
    case Id::Water:
        return RuleIn(kWaterTags, field);
    case Id::Drainage:
        return RuleIn(kDrainageTags, field);
    case Id::Options:
        return RuleIn(kOptionsTags, field);
    case Id::AllowedCommands: {
        const int n = NumberOf(field);
        if (n >= 1 && n <= 5)
            return Rule{kFieldTextBytes, Form::Text};
        break;
    }
    case Id::SensorChannels: {
        const int n = NumberOf(field);
        // Channels 1-5 are analog and channel 9 is discrete; any other number has no rule.
        if (n >= 1 && n <= 5)
            return Rule{23, Form::AnalogLayout};
        if (n == 9)
            return Rule{8, Form::DiscreteLayout};
        break;
    }
    case Id::SensorCalibration: {
        const int n = NumberOf(field);
        if (n >= 1 && n <= 5)
            return Rule{6, Form::Coefficient};
        break;
    }
    }
    // Reached by the numbered groups when the number is out of range, and by Mode and
    // TransferModes for any other name.
    return std::nullopt;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllOf(std::string_view text, std::string_view allowed)
{
    return std::all_of(text.begin(), text.end(), [&](char c) { return allowed.find(c) != std::string_view::npos; });
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// LevelToWire of a level edit of up to four digits: "00" for zero, else a
// whole number without leading zeros and one "0" appended.
bool IsLevel(std::string_view text)
{
    // Zero goes on the wire as "00". Any other level is 2-5 digits with no leading zero and ends
    // in the appended "0": "1230" and "50" pass, while "0", "05" and "123" fail.
    if (text == "00")
        return true;
    return text.size() >= 2 && text.size() <= kFieldLevelBytes && AllDigits(text) && text.front() != '0' &&
           text.back() == '0';
}

// Splits at every separator.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    // Keeps empty parts, including the one after a trailing separator: "0|1|" gives "0", "1" and
    // "", and an empty text gives one empty part.
    std::vector<std::string_view> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

bool AllParts(std::string_view text, char separator, std::size_t count, bool (*part)(std::string_view))
{
    // The part count must match exactly, so "1230;4560;" (three parts, the last empty) fails a
    // LevelRow.
    const auto parts = Split(text, separator);
    return parts.size() == count && std::all_of(parts.begin(), parts.end(), part);
}

bool IsSmsPair(std::string_view text, char separator)
{
    const auto recipient = [](char c) { return c >= '0' && c <= '5'; };
    // Exactly three characters, e.g. "1;0"; recipients above 5 and two-digit numbers fail.
    return text.size() == 3 && recipient(text[0]) && text[1] == separator && recipient(text[2]);
}

// A sensor value: the sign place "0" or "-", then four characters of digits
// and one "."; the position of the point, 0 when the value is not one.
std::size_t SensorPoint(std::string_view v)
{
    if (v.size() != 5 || (v[0] != '0' && v[0] != '-'))
        return 0;
    // The search starts after the sign place, so a valid point index is at least 1 and 0 can mean
    // failure: "012.5" gives 3, "-1.23" gives 2, and "01234" and "0.1.2" give 0.
    const auto point = v.find('.', 1);
    if (point == std::string_view::npos || v.find('.', point + 1) != std::string_view::npos)
        return 0;
    for (std::size_t i = 1; i < v.size(); ++i)
        if (i != point && !IsDigit(v[i]))
            return 0;
    return point;
}

bool IsAnalogLayout(std::string_view text)
{
    // 23 characters: the type at 0, the unit at 1-2, then four five-character values at 3, 8, 13
    // and 18.
    if (text.size() != 23 || text[0] < '0' || text[0] > '2' || !AllDigits(text.substr(1, 2)))
        return false;
    const int unit = (text[1] - '0') * 10 + (text[2] - '0');
    if (unit > 20)
        return false;
    const std::size_t point = SensorPoint(text.substr(3, 5));
    // At k = 0 the loop re-checks the first value, and point == 0 rejects the layout when that
    // value is malformed. Each later value must put its point at the same index.
    for (std::size_t k = 0; k < 4; ++k)
        if (point == 0 || SensorPoint(text.substr(3 + 5 * k, 5)) != point)
            return false;
    return true;
}

bool IsPhoneLine(std::string_view text, std::size_t size)
{
    if (text.size() != size)
        return false;
    // An all-zero line of the right length is an unused slot and passes without the "8" test.
    if (text.find_first_not_of('0') == std::string_view::npos)
        return true;  // an empty slot
    // For an 11-byte line the part after the ten digits is empty, which AllOf accepts; for 13
    // bytes it is the two rights flags.
    return text[0] == '8' && AllDigits(text.substr(1, 10)) && AllOf(text.substr(11), "01");
}

bool FitsForm(const Rule& rule, std::string_view v)
{
    // FieldWriteProblem has already refused a value longer than maxBytes, so Flags and Digits test
    // only their lower bound here.
    switch (rule.form) {
    case Form::Text:
        return true;
    case Form::RequiredText:
        return !v.empty();
    case Form::Choice: {
        const auto words = Split(rule.choices, '|');
        // The final empty part after the trailing "|" is left out of the search. So "|" alone
        // offers only the empty word, and "0|1|" offers "0" and "1".
        return std::find(words.begin(), words.end() - 1, v) != words.end() - 1;
    }
    case Form::Flags:
        return v.size() >= rule.minBytes && AllOf(v, "01");
    case Form::Digits:
        return v.size() >= rule.minBytes && AllDigits(v);
    case Form::WholeNumber: {
        int n = 0;
        return TryStrToInt(v, n);
    }
    case Form::WholeOrEmpty: {
        int n = 0;
        return v.empty() || TryStrToInt(v, n);
    }
    case Form::LevelOrEmpty:
        return v.empty() || IsLevel(v);
    case Form::LevelRow:
        return AllParts(v, ';', 2, IsLevel);
    case Form::Levels:
        return AllParts(v, ';', 6, IsLevel);
    case Form::PlainLevels:
        return AllParts(v, ';', 6, [](std::string_view p) { return AllDigits(p) && p.size() <= kFieldPlainBytes; });
    case Form::SmsComma:
        return IsSmsPair(v, ',');
    case Form::SmsSemicolon:
        return IsSmsPair(v, ';');
    case Form::OptionsPhone:
        return v == "0" || (v.size() == 10 && v[0] == '9' && AllDigits(v));
    case Form::PhoneLine:
        // The line must be exactly maxBytes long, so the rule's size selects the 11- or 13-byte
        // layout.
        return IsPhoneLine(v, rule.maxBytes);
    case Form::DeviceRecord:
        return v.size() == 5 && AllDigits(v);
    case Form::AnalogLayout:
        return IsAnalogLayout(v);
    case Form::DiscreteLayout:
        return v.size() == 8 && AllOf(v.substr(0, 5), "01") && v.substr(5) == "000";
    case Form::Coefficient:
        return v.size() == 6 && v[0] == '0' && IsDigit(v[1]) && v[2] == '.' && AllDigits(v.substr(3));
    }
    // Reached only for a form value outside the listed enumerators.
    return false;
}

std::string Joined(std::string_view choices)
{
    std::string out;
    const auto words = Split(choices, '|');
    // Stops before the last part, the empty one after the trailing "|"; an empty word inside the
    // list is shown by a word of its own.
    for (auto word = words.begin(); word + 1 != words.end(); ++word) {
        if (!out.empty())
            out += ", ";
        out += word->empty() ? "пусто" : std::string(*word);
    }
    return out;
}

// What the form expects, for the message.
std::string Expected(const Rule& rule)
{
    switch (rule.form) {
    case Form::Text:
        return {};
    case Form::RequiredText:
        return "пустое значение: ожидается текст";
    case Form::Choice:
        return "ожидается одно из: " + Joined(rule.choices);
    case Form::Flags:
        // When min equals max the count is fixed. The two suffixes follow Russian noun agreement
        // after 2-4 and after 5 and above.
        if (rule.minBytes == rule.maxBytes)
            return rule.maxBytes == 1 ? "ожидается 0 или 1"
                                      : "ожидаются " + std::to_string(rule.maxBytes) +
                                            (rule.maxBytes < 5 ? " знака 0 или 1" : " знаков 0 или 1");
        return "ожидаются знаки 0 или 1, не более " + std::to_string(rule.maxBytes);
    case Form::Digits:
        if (rule.minBytes == rule.maxBytes)
            return "ожидаются " + std::to_string(rule.maxBytes) + " цифры";
        return "ожидаются цифры, не более " + std::to_string(rule.maxBytes);
    case Form::WholeNumber:
        return "ожидается целое число";
    case Form::WholeOrEmpty:
        return "ожидается целое число или пусто";
    case Form::LevelOrEmpty:
        return "ожидается уровень: целое число до 4 цифр с «0» в конце";
    case Form::LevelRow:
        return "ожидаются два уровня через «;», каждый целое число до 4 цифр с «0» в конце";
    case Form::Levels:
        return "ожидаются шесть уровней через «;», каждый целое число до 4 цифр с «0» в конце";
    case Form::PlainLevels:
        return "ожидаются шесть чисел через «;», каждое до 10 цифр";
    case Form::SmsComma:
        return "ожидаются два номера получателя 0-5 через «,»";
    case Form::SmsSemicolon:
        return "ожидаются два номера получателя 0-5 через «;»";
    case Form::OptionsPhone:
        return "ожидается 0 или десять цифр, первая 9";
    case Form::PhoneLine:
        return rule.maxBytes == 13 ? "ожидаются «8», десять цифр и два знака прав 0 или 1, или 13 нулей"
                                   : "ожидаются «8» и десять цифр, или 11 нулей";
    case Form::DeviceRecord:
        return "ожидаются 5 цифр: тип, номер из трёх цифр, скорость";
    case Form::AnalogLayout:
        return "ожидаются тип 0-2, единица 00-20 и четыре значения из знака (0 или -) и четырёх символов с точкой "
               "на одном месте";
    case Form::DiscreteLayout:
        return "ожидаются пять знаков 0 или 1 и «000»";
    case Form::Coefficient:
        return "ожидается коэффициент вида 0d.ddd";
    }
    return {};
}

std::string HexByte2(unsigned char b)
{
    static const char* const hex = "0123456789ABCDEF";
    // Indexes the table with each half of the byte: 0x1B gives "0x1B".
    return std::string{'0', 'x', hex[b >> 4], hex[b & 0x0F]};
}

bool ContainsNoCase(std::string_view text, std::string_view what)
{
    // Folds only ASCII letters, so bytes from 0x80 up (Windows-1251 letters) must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), what.begin(), what.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

// What in a value the device would read as structure, empty when nothing.
std::string StructureProblem(std::string_view value)
{
    // The handshakes are checked over the whole value before any single character, so a value
    // holding "$dedav" reports the handshake rather than its "$".
    for (const std::string_view handshake : {std::string_view("at+gmm"), std::string_view("$dedav")})
        if (ContainsNoCase(value, handshake))
            return "содержит «" + std::string(handshake == "at+gmm" ? "at+gmm" : "$DEDAV") +
                   "»: РЗК примет его за начало связи";
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        // CR and LF get their own message before the general control-byte test, which would also
        // catch them; bytes from 0x80 up pass as text.
        if (c == '\r' || c == '\n')
            return "содержит перевод строки";
        if (b < 0x20 || b == 0x7F)
            return "содержит управляющий символ " + HexByte2(b);
        // The scan stops at the first offending character, so only that character is reported.
        if (c == '<' || c == '>' || c == '!' || c == '$')
            return std::string("содержит «") + c + "»";
    }
    return {};
}

}  // namespace

std::size_t FieldMaxBytes(SettingsGroupId id, std::string_view field)
{
    const auto rule = RuleOf(id, field);
    // 0 marks a name that has no rule.
    return rule ? rule->maxBytes : 0;
}

std::string FieldWriteProblem(SettingsGroupId id, std::string_view field, std::string_view value)
{
    const auto rule = RuleOf(id, field);
    // The checks run in a fixed order and stop at the first failure: unknown name, length,
    // structure characters, form. A value that is too long and also holds "<" reports the length.
    if (!rule)
        return "такого поля нет в группе";
    if (value.size() > rule->maxBytes)
        return "длиннее " + std::to_string(rule->maxBytes) + " байт";
    if (std::string problem = StructureProblem(value); !problem.empty())
        return problem;
    if (!FitsForm(*rule, value))
        return Expected(*rule);
    return {};
}

std::string FieldTitle(SettingsGroupId id, std::string_view field)
{
    const std::string name(field);
    switch (id) {
    case Id::Phones:
        return "строка номера " + name;
    case Id::DeviceTable:
        return "запись прибора " + name;
    case Id::AllowedCommands:
        return "список команд номера " + name;
    case Id::SensorChannels:
        return "настройки канала " + name;
    case Id::SensorCalibration:
        return "коэффициент канала " + name;
    // Mode, TransferModes and the tagged blocks name the field by its tag.
    default:
        return "поле «" + name + "»";
    }
}

std::string GroupWriteProblem(const SettingsGroup& group)
{
    // Any state other than Read is refused before a single field is looked at.
    if (group.state != GroupState::Read)
        return "группа не прочитана: записывать нечего";
    const auto& known = SettingsGroupFields(group.id);
    for (const auto& field : group.fields) {
        const auto kind =
            std::find_if(known.begin(), known.end(), [&](const SettingsFieldKind& s) { return s.name == field.name; });
        if (kind == known.end())
            return FieldTitle(group.id, field.name) + ": такого поля нет в группе";
        // Counts every field with this name, so a repeated name is reported at its first
        // occurrence, before the value of any later field is checked.
        const auto count = std::count_if(group.fields.begin(), group.fields.end(),
                                         [&](const SettingsField& f) { return f.name == field.name; });
        if (count > kind->maxCount)
            return FieldTitle(group.id, field.name) +
                   (kind->maxCount == 1 ? std::string(": повторяется")
                                        : ": встречается больше " + std::to_string(kind->maxCount) + " раз");
        if (std::string problem = FieldWriteProblem(group.id, field.name, field.value); !problem.empty())
            return FieldTitle(group.id, field.name) + ": " + problem;
    }
    // These whole-group checks run only once every field has passed on its own.
    switch (group.id) {
    case Id::Ftp:
    case Id::Water:
    case Id::Drainage:
    case Id::Options:
        // The window writes every field of its block (the drainage rows
        // only as many as are filled).
        for (const auto& kind : known)
            if (kind.maxCount == 1 && !group.Field(kind.name))
                return "в блоке нет поля «" + std::string(kind.name) + "»";
        break;
    case Id::DeviceTable: {
        // The device numbers its records by their place: a gap would move
        // every record behind it up one place.
        const auto n = static_cast<int>(group.fields.size());
        if (n == 0)
            return "в таблице нет ни одного прибора";
        // With n records, each number from 1 to n must be present. Since there are only n fields,
        // a gap or a repeat leaves some k missing: records "1", "2", "4" give n = 3 and stop at k
        // = 3.
        for (int k = 1; k <= n; ++k)
            if (!group.Field(std::to_string(k)))
                return "нет записи прибора " + std::to_string(k) + ": записи должны идти под номерами 1-" +
                       std::to_string(n) + " без пропусков";
        break;
    }
    default:
        break;
    }
    return {};
}

std::string BlockWriteProblem(SettingsGroupId id, std::vector<SettingsField> fields)
{
    // A bare group marked Read, so the state check passes and only the fields decide; the fields
    // are moved in.
    SettingsGroup group;
    group.id = id;
    group.state = GroupState::Read;
    group.fields = std::move(fields);
    return GroupWriteProblem(group);
}

}  // namespace rzk
