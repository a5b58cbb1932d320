// Values outside the windows read as the windows show them.
#include <gtest/gtest.h>

#include "protocol/shown_values.h"

namespace rzk {
namespace {

TEST(ShownValues, TelephoneLinesAsTheirEditsAndBoxesShowThem)
{
    // An 11-digit line that starts with 8 is shown grouped as 8(XXX)XXX-XX-XX; two extra digits
    // are rights, the first for voice and the second for alarm messages, each shown only when it
    // is 1; an all-zero line of either length is "не задан"; any other shape gives an empty text.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"89167778899", "8(916)777-88-99"},
        {"8916777889910", "8(916)777-88-99, голосовая связь"},
        {"8916777889901", "8(916)777-88-99, аварийная рассылка"},
        {"8916777889911", "8(916)777-88-99, голосовая связь, аварийная рассылка"},
        {"0000000000000", "не задан"},
        {"00000000000", "не задан"},
        {"8916777889", ""},      // a digit short
        {"8916777889A", ""},     // not a digit
        {"79167778899", ""},     // not a number line
        {"891677788991X", ""},   // a right that is no right
        {"89167778899111", ""},  // more than the two rights
        {"", ""},
    };
    for (const auto& [line, shown] : cases)
        EXPECT_EQ(ShownPhoneLine(line), shown) << line;
}

TEST(ShownValues, TheModeByItsNameAndOtherFieldsAsTheyStand)
{
    // Only the one-character values 0 and 1 have names; "2" and "01" give an empty text.
    EXPECT_EQ(ShownFieldValue(SettingsGroupId::Mode, "mode", "0"), "любых изменениях");
    EXPECT_EQ(ShownFieldValue(SettingsGroupId::Mode, "mode", "1"), "авариях");
    EXPECT_EQ(ShownFieldValue(SettingsGroupId::Mode, "mode", "2"), "");
    EXPECT_EQ(ShownFieldValue(SettingsGroupId::Mode, "mode", "01"), "");
    // Phone fields go through the phone line formatting; a field with no shown form, such as the
    // ftp server, gives an empty text.
    EXPECT_EQ(ShownFieldValue(SettingsGroupId::Phones, "3", "84951234567"), "8(495)123-45-67");
    EXPECT_EQ(ShownFieldValue(SettingsGroupId::Ftp, "server", "1"), "");
}

TEST(ShownValues, AWriteAsTheFieldItSets)
{
    using Fields = std::vector<std::pair<std::string, std::string>>;
    // A write command becomes the label and shown value of the field it sets; after "!RZSF" one
    // digit picks the phone slot and the rest is the phone line.
    EXPECT_EQ(ShownWrite("!RZSR1"), (Fields{{"Режим работы", "авариях"}}));
    EXPECT_EQ(ShownWrite("!RZSF489167778899"), (Fields{{"Номер телефона 4", "8(916)777-88-99"}}));
    EXPECT_EQ(ShownWrite("!RZSF10000000000000"), (Fields{{"Номер телефона 1", "не задан"}}));
    // No result for an unnamed mode, a slot out of range, a slot with no number, a bare prefix, a
    // read command, an unknown command or empty text.
    for (const char* raw : {"!RZSR7", "!RZSF6891677788990", "!RZSF4", "!RZSF", "!RZCR123", "!RZSc", ""})
        EXPECT_FALSE(ShownWrite(raw)) << raw;
}

}  // namespace
}  // namespace rzk
