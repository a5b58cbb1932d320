/*
 * Reads and writes the well-control "water" block from the kWaterTags table. ParseWaterReply
 * passes each found value either to the text its tag points at or, for "<sms>" and "<levels>", to
 * the conversion its rule's form selects. WaterFields runs the reverse conversion in table order,
 * and WaterWriteCommand wraps the result into a block write. PumpCount derives the pump count from
 * the level texts.
 */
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
    // The ";" test runs before the leading ";" is stripped, so the part after the last ";" is
    // still stored: "450;1230" fills "045" and then "123". Parts beyond the sixth are never
    // stored.
    while (Contains(rest, ";") && next < levels.size()) {
        // Drops the ";" that the previous part left in front of the rest.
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
    reply.anyField = ReadBlockTags(frame, kWaterTags, [&](const WaterTag& tag, const std::string& v) {
        // A tag with a text member is stored exactly as it came; only "<sms>" and "<levels>" are
        // converted.
        if (tag.text) {
            t.*tag.text = v;
        } else if (tag.rule.form == FieldForm::SmsComma) {
            // "1,3" gives sms1 "1" and sms2 "3".
            if (v.size() == 3) {
                t.sms1 = SubStr(v, 1, 1);
                t.sms2 = SubStr(v, 3, 1);
            }
        } else {
            SplitLevels(v, t.levels);
        }
    });
    return reply;
}

std::vector<SettingsField> WaterFields(const WaterTexts& texts)
{
    std::vector<SettingsField> fields;
    for (const auto& tag : kWaterTags) {
        std::string value;
        if (tag.text) {
            value = texts.*tag.text;
        } else if (tag.rule.form == FieldForm::SmsComma) {
            // Joined with "," so that the parse's first and third characters read the values back.
            value = texts.sms1 + "," + texts.sms2;
        } else {
            std::array<std::string, 6> wire;
            for (std::size_t i = 0; i < wire.size(); ++i)
                wire[i] = LevelToWire(texts.levels[i]);
            value = JoinList(wire);
        }
        fields.push_back({std::string(tag.name), std::move(value)});
    }
    return fields;
}

std::string WaterWriteCommand(const WaterTexts& texts)
{
    return BlockWriteCommand(kWaterBlock, WaterFields(texts));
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
    // A first level that is not a number gives nothing; a positive one answers without reading the
    // second; a zero one lets the second decide.
    const auto either = [&](WaterLevel a, WaterLevel b) -> std::optional<bool> {
        const auto first = NonZero(texts.levels[a]);
        if (!first || *first)
            return first;
        return NonZero(texts.levels[b]);
    };
    // Pump 2 is checked first: when neither of its levels is positive the answer is 0, and the
    // pump 1 levels are not read at all.
    const auto pump2 = either(kPump2Lower, kPump2Upper);
    if (!pump2)
        return std::nullopt;
    if (!*pump2)
        return 0;
    const auto pump1 = either(kPump1Lower, kPump1Upper);
    if (!pump1)
        return std::nullopt;
    // 1 (two pumps) only when both pumps have a positive level; for example pump 2 upper "045"
    // with pump 1 lower "abc" gives nothing.
    return *pump1 ? 1 : 0;
}

}  // namespace rzk
