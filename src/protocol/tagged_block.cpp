/*
 * Implements the syntax shared by the tagged settings blocks. It maps block names to window
 * numbers and back, builds "!RZCf" read requests and "!RZCF" writes through BlockWriter
 * (construct, Add each field, Finish), and finds values by 1-based tag positions. TakeTagValue
 * consumes the text so that repeated tags come out in order. It also splits and joins ";" lists,
 * converts level numbers to and from the wire, and picks the level edit masks.
 */
#include "protocol/tagged_block.h"

#include "protocol/bytes.h"
#include "protocol/convert.h"

namespace rzk {

std::string_view BlockName(int window)
{
    // Linear search over kBlocks; the first entry matching the window wins.
    for (const auto& block : kBlocks)
        if (block.window == window)
            return block.name;
    return {};
}

int BlockWindow(std::string_view name)
{
    for (const auto& block : kBlocks)
        if (block.name == name)
            return block.window;
    return -1;
}

int DecimalPointOf(std::string_view upperValue)
{
    // Only the four characters after the sign are searched: "+.125" gives ".125", the point at
    // index 0, so the result is 1.
    const std::string digits = SubStr(upperValue, 2, 4);
    const auto point = digits.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(point) + 1;
}

std::string Tag(std::string_view field)
{
    std::string tag = "<";
    tag += field;
    tag += '>';
    return tag;
}

std::string EndTag(std::string_view block)
{
    std::string tag = "</";
    tag += block;
    tag += '>';
    return tag;
}

std::string BlockReadRequest(std::string_view block)
{
    return "!RZCf" + Tag(block);
}

// text_ starts as the full write prefix; block_ is kept only for the end tag that Finish appends.
BlockWriter::BlockWriter(std::string_view block) : block_(block), text_("!RZCF" + Tag(block)) {}

BlockWriter& BlockWriter::Add(std::string_view field, std::string_view value)
{
    text_ += Tag(field);
    for (const char c : value)
        if (c != '\r' && c != '\n')
            text_ += c;
    // This CR ends the value for the device, and ExtractTagValue also reads up to it.
    text_ += '\r';
    return *this;
}

std::string BlockWriter::Finish() const
{
    // Const and returns a copy, so text_ is left as it was and Finish can be called more than
    // once.
    return text_ + EndTag(block_);
}

std::string BuildBlockWrite(std::string_view block, const std::vector<std::pair<std::string, std::string>>& fields)
{
    BlockWriter writer(block);
    for (const auto& [field, value] : fields)
        writer.Add(field, value);
    return writer.Finish();
}

std::string BlockWriteCommand(std::string_view block, const std::vector<SettingsField>& fields)
{
    BlockWriter writer(block);
    for (const auto& field : fields)
        writer.Add(field.name, field.value);
    return writer.Finish();
}

long long FindTag(std::string_view text, std::string_view field)
{
    const auto at = text.find(Tag(field));
    // Converting to 1-based frees 0 to mean "absent".
    return at == std::string_view::npos ? 0 : static_cast<long long>(at) + 1;
}

std::string ExtractTagValue(std::string_view text, long long start)
{
    const std::string rest = Tail(text, start < 1 ? 1 : start);
    const auto cr = rest.find('\r');
    return cr == std::string::npos ? rest : rest.substr(0, cr);
}

std::optional<std::string> TagValue(std::string_view text, std::string_view field)
{
    const long long at = FindTag(text, field);
    if (at == 0)
        return std::nullopt;
    // The value starts right after "<" + name + ">": for "<rot>1\r" the tag is at 1, so the start
    // is 1 + 3 + 2 = 6, the "1".
    return ExtractTagValue(text, at + static_cast<long long>(field.size()) + 2);
}

std::optional<std::string> TakeTagValue(std::string& text, std::string_view field)
{
    const long long at = FindTag(text, field);
    if (at == 0)
        return std::nullopt;
    const long long start = at + static_cast<long long>(field.size()) + 2;
    std::string value = ExtractTagValue(text, start);
    // Everything up to the value's end and the CR behind it (1-based: start
    // + length of the value is the CR's position).
    const auto consumed = static_cast<std::size_t>(start - 1) + value.size() + 1;
    // Without a closing CR the count overshoots by one: "<rot>1" gives 5 + 1 + 1 = 7 against a
    // size of 6, so everything is erased.
    text.erase(0, consumed < text.size() ? consumed : text.size());
    return value;
}

std::string ListElement(std::string_view list, int n)
{
    // Returned unchanged when the loop never runs, that is for a list without ";".
    std::string result = "0";
    std::string_view rest = list;
    int taken = 0;
    // Each pass takes the next element: "1;2;3" with n = 3 gives "1", "2", then "3". An n of 5, or
    // of 0 or below, never matches, so the loop runs out and returns "3".
    while (rest.find(';') != std::string_view::npos) {
        if (rest.front() == ';')
            rest.remove_prefix(1);
        const auto next = rest.find(';');
        const std::size_t length = next == std::string_view::npos ? rest.size() : next;
        result = std::string(rest.substr(0, length));
        rest.remove_prefix(length);
        if (++taken == n)
            break;
    }
    return result;
}

std::string JoinList(const std::array<std::string, 6>& items)
{
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The separator goes only between items, so six items carry five ";".
        if (i > 0)
            out += ';';
        out += items[i];
    }
    return out;
}

std::string LevelToWire(std::string_view digits)
{
    // StrToInt drops leading zeros before the "0" is appended: "045" gives 45, so the result is
    // "450".
    return std::to_string(StrToInt(digits)) + "0";
}

std::string LevelFromWire(std::string_view value)
{
    if (value.empty())
        return {};
    // Removes the "0" that LevelToWire appended. "0" leaves nothing, which neither pad step
    // handles, so the result is empty; four or more remaining digits stay unpadded.
    std::string digits(value.substr(0, value.size() - 1));
    if (digits.size() == 1)
        digits.insert(0, "00");
    if (digits.size() == 2)
        digits.insert(0, "0");
    return digits;
}

std::string LevelEditMask(int position, LevelColumn column)
{
    // The not-yet-read position −1 and the no-point position 0 both fall to the default mask.
    switch (position) {
    case 1:
        return ",999;0;*";
    case 2:
        return "9,99;0;*";
    case 3:
        return "99,9;0;*";
    case 4:
        return column == LevelColumn::Well ? "9999,;0;*" : "999,;0;*";
    default:
        return "9999;0;*";
    }
}

}  // namespace rzk
