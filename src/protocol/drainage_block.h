#pragma once
// The drainage-mode block "brn" (window TForm5, active settings window number
// 3): its fifteen texts, the parse of a device reply and the write.
//
// On the wire, in this order, each value followed by one CR:
//   <enable>        "1" drainage mode on, "0" off
//   <level>         once per filled row of control levels, top row first:
//                   minimum and maximum as LevelToWire values joined by ";"
//   <lowEmerg> <hiEmerg>   LevelToWire of the emergency level, or empty
//   <water_hammer>  water-hammer time in seconds as typed, or empty
//   <sms>           first and second SMS recipient joined by ";": "0"-"5"
//   <auto>          one "1"/"0" per "Кордак 3м" unit of the device list
//   <channel>       analog input "1" or "2"
//   <rot>           "1" rotation on, "0" off
// The seven tags after the levels are always written, empty values included.
//
// What the window does with a reply (its apply step):
// - anyField false: the frame carried none of the tags (a bare write
//   confirmation such as "$RZCFY"). The window keeps its controls: resetting
//   would show the block just written as switched off, on input 2, without
//   levels, and a next write would send that.
// - SmsRecipients gives nothing (a part of "<sms>" is not a whole number):
//   no recipient is checked, without a message, and the rest of the block
//   (units, input, rotation) still applies, so a later write does not send
//   defaults in their place.
// - Otherwise it applies every text; the rows through LevelRowFromWire.
//
// Its write (collect step) builds each row with LevelRowToWire and leaves the
// empty rows out; an emergency edit is LevelToWire of its digits, or empty.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/field_rules.h"
#include "protocol/settings_file.h"
#include "protocol/tagged_block.h"

namespace rzk {

inline constexpr std::size_t kDrainageRows = 7;

// The block texts, Windows-1251 bytes, as on the wire. Texts whose tag the
// last reply lacked are empty.
struct DrainageTexts {
    std::string enable;                             // 1
    std::array<std::string, kDrainageRows> levels;  // 2-8, "1230;4560"
    std::string lowEmerg;                           // 9
    std::string hiEmerg;                            // 10
    std::string waterHammer;                        // 11 "<water_hammer>"
    std::string sms;                                // 12 "1;0"
    std::string autoUnits;                          // 13 "<auto>"
    std::string channel;                            // 14
    std::string rot;                                // 15

    bool operator==(const DrainageTexts&) const = default;
};

// One field of the block: its tag, the text that holds its value (none for
// the level rows, kept in `levels`), the rule its value must meet to be
// written, and how many times it may stand in a row.
struct DrainageTag {
    std::string_view name;
    std::string DrainageTexts::*text;
    FieldRule rule;
    int maxCount = 1;
};

// The block's fields in write order: what the reply is read by, the write is
// built by, and the settings file and the field rules list for the block.
inline constexpr std::array<DrainageTag, 9> kDrainageTags{{
    {"enable", &DrainageTexts::enable, kFlagRule},
    {"level", nullptr, {2 * kFieldLevelBytes + 1, FieldForm::LevelRow}, static_cast<int>(kDrainageRows)},
    {"lowEmerg", &DrainageTexts::lowEmerg, {kFieldLevelBytes, FieldForm::LevelOrEmpty}},
    {"hiEmerg", &DrainageTexts::hiEmerg, {kFieldLevelBytes, FieldForm::LevelOrEmpty}},
    {"water_hammer", &DrainageTexts::waterHammer, {kFieldNumberBytes, FieldForm::WholeOrEmpty}},
    {"sms", &DrainageTexts::sms, {3, FieldForm::SmsSemicolon}},
    {"auto", &DrainageTexts::autoUnits, {32, FieldForm::Flags, 0}},
    {"channel", &DrainageTexts::channel, {1, FieldForm::Choice, 0, "1|2|"}},
    {"rot", &DrainageTexts::rot, kFlagRule},
}};

// The texts of a reply frame (the whole frame text, "$" to the checksum),
// read from left to right as the device sends them: each tag found consumes
// the frame up to and including the CR that ends its value, so a field is
// found only behind every field found before it. "<enable>", then up to
// seven "<level>" (the rows from the top; "<levels>" is not one), then
// "<lowEmerg>", "<hiEmerg>", "<water_hammer>", "<sms>", "<auto>",
// "<channel>", "<rot>".
BlockReply<DrainageTexts> ParseDrainageReply(std::string_view frame);

// The block's wire values in write order, as DrainageWriteCommand writes them
// (the empty rows left out): what the window checks against the field rules
// before it sends.
std::vector<SettingsField> DrainageFields(const DrainageTexts& texts);

// The write command "!RZCF<brn><enable>…\r…<rot>…\r</brn>" without checksum:
// one "<level>" per non-empty row, in row order; the other tags always.
std::string DrainageWriteCommand(const DrainageTexts& texts);

// The two recipient numbers of "<sms>": the whole numbers before and after
// its first ";". Nothing when there is no ";" or either part is not a whole
// number (then no recipient is checked). Numbers outside 1-5 check no box.
std::optional<std::pair<int, int>> SmsRecipients(const DrainageTexts& texts);

// A row's wire text to the digits of its minimum and maximum edits: the part
// before the first ";" and the part after it, each through LevelFromWire
// ("1230;4560" gives 123 and 456, "50;0" and "50;" give 005 and nothing).
// Nothing for a row without ";", which leaves the row empty.
std::optional<std::pair<std::string, std::string>> LevelRowFromWire(std::string_view row);

// A row's edits to its wire text: both empty give the empty row (left out of
// the write), both filled give LevelToWire of each joined by ";" (raising
// EConvertError when one is not a whole number). A row with only one level
// gives nothing: the window stops the write with a message, since writing it
// as an empty row would drop the typed level unseen.
std::optional<std::string> LevelRowToWire(std::string_view minimum, std::string_view maximum);

}  // namespace rzk
