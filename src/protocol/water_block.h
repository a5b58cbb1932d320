#pragma once
// The well-control block "water" (window TForm4, active settings window
// number 2): its twelve texts, the parse of a device reply and the write.
//
// On the wire, in this order, each value followed by one CR:
//   <type>   "bsn" master ("Ведущий"), "skv" slave ("Ведомый")
//   <mode>   "local", "single", "double", "mixed" (items 0-3 of "Система");
//            empty when nothing is selected
//   <strag>  "2" "Кордак 2м", "3" "Кордак 3м"
//   <sms>    first and second SMS recipient joined by ",": "1"-"5", "0" none
//   <levels> six levels joined by ";", lowest first (see WaterLevel), each a
//            whole number with one "0" appended (LevelToWire)
//   <rot>    "1" rotation on, "0" off
//
// What the window does with a reply (its apply step):
// - anyField false: the frame carried none of the tags (a bare write
//   confirmation such as "$RZCFY"). There is nothing to show: the window keeps
//   its controls, so the values just written stay visible. Resetting here
//   would wipe a successful write and report it as broken data.
// - PumpCount gives nothing: the apply step cannot tell the pump count. The
//   window beeps, shows "Ошибка при получении данных!" and applies nothing,
//   so the user's data stays visible and no half block is left in the
//   controls.
// - Otherwise it applies every text. An SMS text that is not a whole number
//   checks no box and needs no message: the user sees no recipient there and
//   chooses one.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/field_rules.h"
#include "protocol/settings_file.h"
#include "protocol/tagged_block.h"

namespace rzk {

// The six levels in wire order, and the edit that shows each.
enum WaterLevel : std::size_t {
    kLowerAlarm = 0,  // sMaskEdit2
    kPump2Lower,      // sMaskEdit6
    kPump1Lower,      // sMaskEdit4
    kPump1Upper,      // sMaskEdit3
    kPump2Upper,      // sMaskEdit5
    kUpperAlarm,      // sMaskEdit1
};

// The block texts, Windows-1251 bytes. Texts whose tag the last reply lacked
// are empty. The levels are the level edits' digits (LevelFromWire of the
// wire value: "450" is "045"), not the wire form.
struct WaterTexts {
    std::string type;                   // 1
    std::string mode;                   // 2
    std::string strag;                  // 3
    std::string sms1;                   // 4
    std::string sms2;                   // 5
    std::array<std::string, 6> levels;  // 6-11, index WaterLevel
    std::string rot;                    // 12

    bool operator==(const WaterTexts&) const = default;
};

// One field of the block: its tag, the text that holds its value as it
// travels (none for "<sms>" and "<levels>", which the block converts: their
// rule's form says how), and the rule its value must meet to be written.
struct WaterTag {
    std::string_view name;
    std::string WaterTexts::*text;
    FieldRule rule;
};

// The block's fields in write order: what the reply is read by, the write is
// built by, and the settings file and the field rules list for the block.
inline constexpr std::array<WaterTag, 6> kWaterTags{{
    {"type", &WaterTexts::type, {3, FieldForm::Choice, 0, "bsn|skv|"}},
    {"mode", &WaterTexts::mode, {6, FieldForm::Choice, 0, "|local|single|double|mixed|"}},
    {"strag", &WaterTexts::strag, {1, FieldForm::Choice, 0, "2|3|"}},
    {"sms", nullptr, {3, FieldForm::SmsComma}},
    {"levels", nullptr, {6 * kFieldLevelBytes + 5, FieldForm::Levels}},
    {"rot", &WaterTexts::rot, kFlagRule},
}};

// The texts of a reply frame (the whole frame text, "$" to the checksum).
// Each tag's first occurrence anywhere in the frame counts; a value runs to
// the next CR or the end of the frame.
// - "<sms>": a value of exactly three characters gives sms1 its first and
//   sms2 its third character (the middle one is not checked); any other
//   length leaves both empty. Non-digits are kept as they came.
// - "<levels>": while the rest of the value holds ";", a leading ";" is
//   dropped and the characters up to the next ";" (or all that remain) go
//   through LevelFromWire into the next level. A value without ";" fills
//   none; values after the sixth are ignored; an empty part ("10;" at the
//   end, ";;") gives an empty level.
BlockReply<WaterTexts> ParseWaterReply(std::string_view frame);

// The block's wire values in write order, as WaterWriteCommand writes them
// (the levels through LevelToWire, raising EConvertError as it does): what the
// window checks against the field rules before it sends.
std::vector<SettingsField> WaterFields(const WaterTexts& texts);

// The write command "!RZCF<water><type>…\r<rot>…\r</water>" without checksum.
// The levels go through LevelToWire: a level that is not a whole number
// (empty included) raises EConvertError and nothing is built, so nothing is
// sent.
std::string WaterWriteCommand(const WaterTexts& texts);

// "1 насос" (0) or "2 насоса" (1): two pumps when a pump 2 level and a pump 1
// level are above zero. The levels are read left to right (pump 2 lower,
// pump 2 upper, pump 1 lower, pump 1 upper) and only as far as the answer
// needs them; nothing when a level it reads is not a whole number.
std::optional<int> PumpCount(const WaterTexts& texts);

}  // namespace rzk
