/*
 * Converts the drainage block between its wire texts and the window's values. ParseDrainageReply
 * fills DrainageTexts from a reply, DrainageFields and DrainageWriteCommand put them back in write
 * order, and the row and SMS helpers split or join the ";" pairs. Field order comes from
 * kDrainageTags alone, so parse, field list and write stay in step.
 */
#include "protocol/drainage_block.h"

#include "protocol/bytes.h"
#include "protocol/convert.h"

namespace rzk {

BlockReply<DrainageTexts> ParseDrainageReply(std::string_view frame)
{
    BlockReply<DrainageTexts> reply;
    DrainageTexts& t = reply.texts;
    // Next level row to fill: each "level" tag found takes the following row from the top, so rows
    // after the last one received stay empty.
    std::size_t row = 0;
    reply.anyField = TakeBlockTags(frame, kDrainageTags, [&](const DrainageTag& tag, const std::string& v) {
        (tag.text ? t.*tag.text : t.levels[row++]) = v;
    });
    return reply;
}

std::vector<SettingsField> DrainageFields(const DrainageTexts& texts)
{
    std::vector<SettingsField> fields;
    for (const auto& tag : kDrainageTags) {
        if (tag.text) {
            fields.push_back({std::string(tag.name), texts.*tag.text});
            continue;
        }
        // Only filled rows are written, in row order, so an empty row between two filled ones
        // closes up on the wire.
        for (const auto& row : texts.levels)
            if (!row.empty())
                fields.push_back({std::string(tag.name), row});
    }
    return fields;
}

std::string DrainageWriteCommand(const DrainageTexts& texts)
{
    return BlockWriteCommand(kDrainageBlock, DrainageFields(texts));
}

std::optional<std::pair<int, int>> SmsRecipients(const DrainageTexts& texts)
{
    const auto semicolon = texts.sms.find(';');
    if (semicolon == std::string::npos)
        return std::nullopt;
    // For "1;0" the ";" is at index 1, so at is 2: the first part is the one character from
    // position 1, and the tail starts at position 3.
    const auto at = static_cast<long long>(semicolon) + 1;  // 1-based
    int first = 0;
    int second = 0;
    // Both parts must convert; a failure in either gives nothing rather than a single recipient.
    if (!TryStrToInt(SubStr(texts.sms, 1, at - 1), first) || !TryStrToInt(Tail(texts.sms, at + 1), second))
        return std::nullopt;
    return std::pair{first, second};
}

std::optional<std::pair<std::string, std::string>> LevelRowFromWire(std::string_view row)
{
    const auto semicolon = row.find(';');
    if (semicolon == std::string_view::npos)
        return std::nullopt;
    const auto at = static_cast<long long>(semicolon) + 1;  // 1-based
    return std::pair{LevelFromWire(SubStr(row, 1, at - 1)), LevelFromWire(Tail(row, at + 1))};
}

std::optional<std::string> LevelRowToWire(std::string_view minimum, std::string_view maximum)
{
    // An empty string, not nothing: the row is valid and DrainageFields leaves it out of the
    // write.
    if (minimum.empty() && maximum.empty())
        return std::string();
    if (minimum.empty() || maximum.empty())
        return std::nullopt;
    return LevelToWire(minimum) + ";" + LevelToWire(maximum);
}

}  // namespace rzk
