/*
 * Reads and writes the "options" block through the kOptionsTags table, where each tag addresses
 * either one text or, for the two level lists, six entries. The parse fills whichever member the
 * tag has, and OptionsFields joins the lists back for the write. UnusableField and
 * OptionsPhoneToWire are checks the window makes around these steps.
 */
#include "protocol/options_block.h"

#include "protocol/bytes.h"
#include "protocol/phones.h"

namespace rzk {

namespace {

constexpr std::size_t kWells = 6;
constexpr std::size_t kDiscreteInputs = 7;

}  // namespace

BlockReply<OptionsTexts> ParseOptionsReply(std::string_view frame)
{
    BlockReply<OptionsTexts> reply;
    OptionsTexts& t = reply.texts;
    reply.anyField = ReadBlockTags(frame, kOptionsTags, [&](const OptionsTag& tag, const std::string& v) {
        // Each tag sets exactly one of text and wells, so a null text means a level list.
        if (tag.text) {
            t.*tag.text = v;
            return;
        }
        auto& levels = t.*tag.wells;
        // k + 1 because ListElement counts from 1.
        for (std::size_t k = 0; k < levels.size(); ++k)
            levels[k] = ListElement(v, static_cast<int>(k) + 1);
    });
    return reply;
}

std::vector<SettingsField> OptionsFields(const OptionsTexts& texts)
{
    std::vector<SettingsField> fields;
    for (const auto& tag : kOptionsTags)
        fields.push_back({std::string(tag.name), tag.text ? texts.*tag.text : JoinList(texts.*tag.wells)});
    return fields;
}

std::string OptionsWriteCommand(const OptionsTexts& texts)
{
    return BlockWriteCommand(kOptionsBlock, OptionsFields(texts));
}

std::string_view UnusableField(const OptionsTexts& texts)
{
    // Only length is tested, so a longer text passes.
    if (texts.autoWells.size() < kWells)
        return "auto";
    if (texts.discreteActive.size() < kDiscreteInputs)
        return "discreteActive";
    return {};
}

std::optional<std::string> OptionsPhoneToWire(std::string_view digits)
{
    if (digits.empty() || digits == "0")
        return "0";
    if (digits.size() == kPhoneDigits && IsDigits(digits) && CharAt(digits, 1) == '9')
        return std::string(digits);
    return std::nullopt;
}

}  // namespace rzk
