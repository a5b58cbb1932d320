#include "protocol/water_block.h"

#include "protocol/bytes.h"
#include "protocol/convert.h"

namespace rzk {

namespace {

// "<levels>" split as the device lists it: lowest level first.
void SplitLevels(std::string_view value, std::array<std::string, 6>& levels)
{
    std::string rest(value);
    std::size_t next = 0;
    while (Contains(rest, ";") && next < levels.size()) {
        if (CharAt(rest, 1) == ';')
            rest = Tail(rest, 2);
        const auto semicolon = rest.find(';');
        const auto length = static_cast<long long>(semicolon == std::string::npos ? rest.size() : semicolon);
        levels[next++] = LevelFromWire(SubStr(rest, 1, length));
        rest = Tail(rest, length + 1);
    }
}

}  // namespace

BlockReply<WaterTexts> ParseWaterReply(std::string_view frame)
{
    BlockReply<WaterTexts> reply;
    WaterTexts& t = reply.texts;
    const auto value = [&](std::string_view field) {
        auto found = TagValue(frame, field);
        reply.anyField = reply.anyField || found.has_value();
        return found;
    };
    if (const auto v = value("type"))
        t.type = *v;
    if (const auto v = value("mode"))
        t.mode = *v;
    if (const auto v = value("strag"))
        t.strag = *v;
    if (const auto v = value("sms"); v && v->size() == 3) {
        t.sms1 = SubStr(*v, 1, 1);
        t.sms2 = SubStr(*v, 3, 1);
    }
    if (const auto v = value("levels"))
        SplitLevels(*v, t.levels);
    if (const auto v = value("rot"))
        t.rot = *v;
    return reply;
}

std::vector<SettingsField> WaterFields(const WaterTexts& texts)
{
    std::string levels;
    for (std::size_t i = 0; i < texts.levels.size(); ++i) {
        if (i > 0)
            levels += ';';
        levels += LevelToWire(texts.levels[i]);
    }
    return {{"type", texts.type}, {"mode", texts.mode}, {"strag", texts.strag}, {"sms", texts.sms1 + "," + texts.sms2},
            {"levels", levels},   {"rot", texts.rot}};
}

std::string WaterWriteCommand(const WaterTexts& texts)
{
    BlockWriter writer("water");
    for (const auto& field : WaterFields(texts))
        writer.Add(field.name, field.value);
    return writer.Finish();
}

namespace {
// Whether a level is above zero; nothing when it is not a whole number.
std::optional<bool> NonZero(const std::string& level)
{
    int value = 0;
    if (!TryStrToInt(level, value))
        return std::nullopt;
    return value != 0;
}
}  // namespace

std::optional<int> PumpCount(const WaterTexts& texts)
{
    const auto either = [&](WaterLevel a, WaterLevel b) -> std::optional<bool> {
        const auto first = NonZero(texts.levels[a]);
        if (!first || *first)
            return first;
        return NonZero(texts.levels[b]);
    };
    const auto pump2 = either(kPump2Lower, kPump2Upper);
    if (!pump2)
        return std::nullopt;
    if (!*pump2)
        return 0;
    const auto pump1 = either(kPump1Lower, kPump1Upper);
    if (!pump1)
        return std::nullopt;
    return *pump1 ? 1 : 0;
}

}  // namespace rzk
