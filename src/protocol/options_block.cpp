#include "protocol/options_block.h"

#include "protocol/bytes.h"
#include "protocol/phones.h"

namespace rzk {

namespace {

constexpr std::size_t kWells = 6;
constexpr std::size_t kDiscreteInputs = 7;

std::string JoinLevels(const std::array<std::string, 6>& levels)
{
    std::string out;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0)
            out += ';';
        out += levels[i];
    }
    return out;
}

}  // namespace

BlockReply<OptionsTexts> ParseOptionsReply(std::string_view frame)
{
    BlockReply<OptionsTexts> reply;
    OptionsTexts& t = reply.texts;
    const auto read = [&](std::string_view field, std::string& text) {
        if (const auto v = TagValue(frame, field)) {
            text = *v;
            reply.anyField = true;
        }
    };
    const auto readLevels = [&](std::string_view field, std::array<std::string, 6>& levels) {
        if (const auto v = TagValue(frame, field)) {
            for (std::size_t k = 0; k < levels.size(); ++k)
                levels[k] = ListElement(*v, static_cast<int>(k) + 1);
            reply.anyField = true;
        }
    };
    read("mode", t.mode);
    read("auto", t.autoWells);
    read("rzkNumber1", t.rzkNumber1);
    read("rzkNumber2", t.rzkNumber2);
    read("towerNumber", t.towerNumber);
    read("SmsNumber", t.smsNumber);
    read("CsdNumber", t.csdNumber);
    read("pressureType1", t.pressureType1);
    read("pressureType2", t.pressureType2);
    read("analogChannel", t.analogChannel);
    readLevels("lowLevels", t.lowLevels);
    readLevels("hiLevels", t.hiLevels);
    read("lowEmerg", t.lowEmerg);
    read("hiEmerg", t.hiEmerg);
    read("rotationEnable", t.rotationEnable);
    read("discreteActive", t.discreteActive);
    read("smsEnable", t.smsEnable);
    return reply;
}

std::vector<SettingsField> OptionsFields(const OptionsTexts& texts)
{
    return {{"mode", texts.mode},
            {"auto", texts.autoWells},
            {"rzkNumber1", texts.rzkNumber1},
            {"rzkNumber2", texts.rzkNumber2},
            {"towerNumber", texts.towerNumber},
            {"SmsNumber", texts.smsNumber},
            {"CsdNumber", texts.csdNumber},
            {"pressureType1", texts.pressureType1},
            {"pressureType2", texts.pressureType2},
            {"analogChannel", texts.analogChannel},
            {"lowLevels", JoinLevels(texts.lowLevels)},
            {"hiLevels", JoinLevels(texts.hiLevels)},
            {"lowEmerg", texts.lowEmerg},
            {"hiEmerg", texts.hiEmerg},
            {"rotationEnable", texts.rotationEnable},
            {"discreteActive", texts.discreteActive},
            {"smsEnable", texts.smsEnable}};
}

std::string OptionsWriteCommand(const OptionsTexts& texts)
{
    BlockWriter writer("options");
    for (const auto& field : OptionsFields(texts))
        writer.Add(field.name, field.value);
    return writer.Finish();
}

std::string_view UnusableField(const OptionsTexts& texts)
{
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
