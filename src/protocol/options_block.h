#pragma once
// The six-well control block "options" (window TForm7, active settings window
// number 4): its seventeen texts, the parse of a device reply and the write.
//
// On the wire, in this order, each value followed by one CR:
//   <mode>            item index of "Режим": "0" well, "1" tower, "-1" none
//   <auto>            six "0"/"1", character k well k under automatic control
//   <rzkNumber1> <rzkNumber2> <towerNumber> <SmsNumber> <CsdNumber>
//                     telephone values: ten digits beginning with "9", or "0"
//                     (for SmsNumber and CsdNumber: any number)
//   <pressureType1> <pressureType2>   exactly three digits
//   <analogChannel>   "0" no sensor active, "1" sensor 1, "2" sensor 2
//   <lowLevels> <hiLevels>   six plain decimal numbers joined by ";", wells
//                     1 to 6 (no "0" appended, unlike the well-control levels)
//   <lowEmerg> <hiEmerg>     one plain decimal number each
//   <rotationEnable>  "1" / "0"
//   <discreteActive>  seven "0"/"1": "Авария 1", "Авария 2", "Работа 1",
//                     "Работа 2", "Клапан", "Охрана", "Питание"
//   <smsEnable>       "1" / "0"
//
// What the window does with a reply (its apply step):
// - anyField false: the frame carried none of the tags (a bare write
//   confirmation such as "$RZCFY"). The window keeps its controls: the values
//   just written stay visible, and no "Ошибка при получении данных!" turns a
//   successful write into a reported failure.
// - UnusableField not empty: "<auto>" shorter than six characters or
//   "<discreteActive>" shorter than seven (an absent tag gives an empty
//   text). Missing places are not taken as unchecked: a later write would
//   send them as "0" and switch off what the device had on, unseen. The
//   window beeps, shows "Ошибка при получении данных!" and applies nothing,
//   so the user's data stays visible and no half block is left in the
//   controls. The texts keep what came, for the log or a closer look.
// - Otherwise it applies every text.
//
// What the window does for a write (its collect step): "-1" for no mode, as
// the device expects; "0" for every empty level or emergency edit; the
// pressure digits padded with zeros in front to three ("" gives "000");
// each telephone edit through OptionsPhoneToWire.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/field_rules.h"
#include "protocol/settings_file.h"
#include "protocol/tagged_block.h"

namespace rzk {

// The block texts, Windows-1251 bytes, as on the wire. Texts whose tag the
// last reply lacked are empty.
struct OptionsTexts {
    std::string mode;                      // 1
    std::string autoWells;                 // 2 "<auto>"
    std::string rzkNumber1;                // 3
    std::string rzkNumber2;                // 4
    std::string towerNumber;               // 5
    std::string smsNumber;                 // 6
    std::string csdNumber;                 // 7
    std::string pressureType1;             // 8
    std::string pressureType2;             // 9
    std::string analogChannel;             // 10
    std::array<std::string, 6> lowLevels;  // 11, wells 1-6
    std::array<std::string, 6> hiLevels;   // 12, wells 1-6
    std::string lowEmerg;                  // 13
    std::string hiEmerg;                   // 14
    std::string rotationEnable;            // 15
    std::string discreteActive;            // 16
    std::string smsEnable;                 // 17

    bool operator==(const OptionsTexts&) const = default;
};

// One field of the block: its tag, the text that holds its value as it
// travels or, for the two level lists, the six entries it is split into, and
// the rule its value must meet to be written.
struct OptionsTag {
    std::string_view name;
    std::string OptionsTexts::*text;
    std::array<std::string, 6> OptionsTexts::*wells;
    FieldRule rule;
};

// The block's fields in write order: what the reply is read by, the write is
// built by, and the settings file and the field rules list for the block.
inline constexpr std::array<OptionsTag, 17> kOptionsTags{{
    {"mode", &OptionsTexts::mode, nullptr, {2, FieldForm::Choice, 0, "-1|0|1|"}},
    {"auto", &OptionsTexts::autoWells, nullptr, {6, FieldForm::Flags, 6}},
    {"rzkNumber1", &OptionsTexts::rzkNumber1, nullptr, {10, FieldForm::OptionsPhone}},
    {"rzkNumber2", &OptionsTexts::rzkNumber2, nullptr, {10, FieldForm::OptionsPhone}},
    {"towerNumber", &OptionsTexts::towerNumber, nullptr, {10, FieldForm::OptionsPhone}},
    {"SmsNumber", &OptionsTexts::smsNumber, nullptr, {10, FieldForm::OptionsPhone}},
    {"CsdNumber", &OptionsTexts::csdNumber, nullptr, {10, FieldForm::OptionsPhone}},
    {"pressureType1", &OptionsTexts::pressureType1, nullptr, {3, FieldForm::Digits, 3}},
    {"pressureType2", &OptionsTexts::pressureType2, nullptr, {3, FieldForm::Digits, 3}},
    {"analogChannel", &OptionsTexts::analogChannel, nullptr, {1, FieldForm::Choice, 0, "0|1|2|"}},
    {"lowLevels", nullptr, &OptionsTexts::lowLevels, {6 * kFieldPlainBytes + 5, FieldForm::PlainLevels}},
    {"hiLevels", nullptr, &OptionsTexts::hiLevels, {6 * kFieldPlainBytes + 5, FieldForm::PlainLevels}},
    {"lowEmerg", &OptionsTexts::lowEmerg, nullptr, {kFieldPlainBytes, FieldForm::Digits, 1}},
    {"hiEmerg", &OptionsTexts::hiEmerg, nullptr, {kFieldPlainBytes, FieldForm::Digits, 1}},
    {"rotationEnable", &OptionsTexts::rotationEnable, nullptr, kFlagRule},
    {"discreteActive", &OptionsTexts::discreteActive, nullptr, {7, FieldForm::Flags, 7}},
    {"smsEnable", &OptionsTexts::smsEnable, nullptr, kFlagRule},
}};

// The texts of a reply frame (the whole frame text, "$" to the checksum).
// Each tag's first occurrence anywhere in the frame counts, independently of
// the others; a value runs to the next CR or the end of the frame. A present
// "<lowLevels>" / "<hiLevels>" fills its six entries with ListElement 1-6:
// a value without ";" gives "0" for all six, a shorter list repeats its last
// element. An absent one leaves them empty.
BlockReply<OptionsTexts> ParseOptionsReply(std::string_view frame);

// The block's wire values in write order, as OptionsWriteCommand writes them:
// what the window checks against the field rules before it sends.
std::vector<SettingsField> OptionsFields(const OptionsTexts& texts);

// The write command "!RZCF<options><mode>…\r<smsEnable>…\r</options>" without
// checksum; the level entries joined by ";". The texts are written as they
// are.
std::string OptionsWriteCommand(const OptionsTexts& texts);

// The field ("auto" or "discreteActive") whose text the apply step cannot
// use, empty when it can apply the whole block.
std::string_view UnusableField(const OptionsTexts& texts);

// A telephone edit's digits as the block writes them: "0" for an empty edit
// or "0", the digits unchanged when they are ten beginning with "9". Any
// other number (one beginning with another digit, or partly typed) has no
// wire form: nothing, and the window stops the write with a message instead
// of writing "0" in its place, which would drop the number unseen.
std::optional<std::string> OptionsPhoneToWire(std::string_view digits);

}  // namespace rzk
