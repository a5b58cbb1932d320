#include "protocol/drainage_block.h"

#include "protocol/bytes.h"
#include "protocol/convert.h"

namespace rzk {

BlockReply<DrainageTexts> ParseDrainageReply(std::string_view frame)
{
    BlockReply<DrainageTexts> reply;
    DrainageTexts& t = reply.texts;
    std::string rest(frame);
    const auto take = [&](std::string_view field, std::string& text) {
        const auto v = TakeTagValue(rest, field);
        if (v) {
            text = *v;
            reply.anyField = true;
        }
        return v.has_value();
    };
    take("enable", t.enable);
    for (auto& row : t.levels)
        if (!take("level", row))
            break;
    take("lowEmerg", t.lowEmerg);
    take("hiEmerg", t.hiEmerg);
    take("water_hammer", t.waterHammer);
    take("sms", t.sms);
    take("auto", t.autoUnits);
    take("channel", t.channel);
    take("rot", t.rot);
    return reply;
}

std::vector<SettingsField> DrainageFields(const DrainageTexts& texts)
{
    std::vector<SettingsField> fields{{"enable", texts.enable}};
    for (const auto& row : texts.levels)
        if (!row.empty())
            fields.push_back({"level", row});
    fields.insert(fields.end(), {{"lowEmerg", texts.lowEmerg},
                                 {"hiEmerg", texts.hiEmerg},
                                 {"water_hammer", texts.waterHammer},
                                 {"sms", texts.sms},
                                 {"auto", texts.autoUnits},
                                 {"channel", texts.channel},
                                 {"rot", texts.rot}});
    return fields;
}

std::string DrainageWriteCommand(const DrainageTexts& texts)
{
    BlockWriter writer("brn");
    for (const auto& field : DrainageFields(texts))
        writer.Add(field.name, field.value);
    return writer.Finish();
}

std::optional<std::pair<int, int>> SmsRecipients(const DrainageTexts& texts)
{
    const auto semicolon = texts.sms.find(';');
    if (semicolon == std::string::npos)
        return std::nullopt;
    const auto at = static_cast<long long>(semicolon) + 1;  // 1-based
    int first = 0;
    int second = 0;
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
    if (minimum.empty() && maximum.empty())
        return std::string();
    if (minimum.empty() || maximum.empty())
        return std::nullopt;
    return LevelToWire(minimum) + ";" + LevelToWire(maximum);
}

}  // namespace rzk
