/*
 * Tests the sensor-unit protocol. Inner "#MRN000" command texts are built and wrapped for sending.
 * Limit texts are checked and turned into wire values, and sensor numbers and decimal-point
 * positions are read. Tests also cover parsing channel and calibration replies, and computing a
 * new calibration coefficient. Read commands use a lowercase letter ("u", "d") and writes the
 * matching uppercase one; replies come back behind "~000" with the lowercase letter.
 */
#include "protocol/sensor_unit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "protocol/analog_channels.h"

namespace rzk {
namespace {

TEST(SensorCommands, InnerTextsAndTheirNesting)
{
    // The inner checksum of "#MRN000u1" is 46; the CR closes the nested text.
    EXPECT_EQ(FrameSensorCommand(SensorReadCommand(1)), "!#MRN000u146\r");
    EXPECT_EQ(SensorReadCommand(9), "#MRN000u9");
    // A channel write is "#MRN000U", then channel, type, two-digit unit code and the four
    // five-character values with no separators. Here that is channel 2, type 1 and unit "05".
    EXPECT_EQ(SensorChannelWriteCommand(2, 1, UnitCode(5), {"012.5", "-02.0", "010.0", "000.5"}),
              "#MRN000U2105012.5-02.0010.0000.5");
    // A discrete write uses channel 9, then one digit for each of the five inputs, followed by
    // "000".
    EXPECT_EQ(DiscreteWriteCommand({0, 1, 1, 0, 1}), "#MRN000U901101000");
    EXPECT_EQ(CalibrationReadCommand(2), "#MRN000d2");
    EXPECT_EQ(CalibrationWriteCommand(1, "01.234"), "#MRN000D101.234");
    // UnitCode pads to two digits, and -1 maps to "19".
    EXPECT_EQ(UnitCode(-1), "19");
    EXPECT_EQ(UnitCode(0), "00");
    EXPECT_EQ(UnitCode(20), "20");
}

// The four values are checked in order, and the first one that fails decides the result. Within a
// value the checks run from Length (exactly five characters) through Sign ("+" or "-" first),
// NoPoint and PointPlace to Number. PointPlace is chosen when "+1.25" has its point one place
// before the point of "+12.5" ahead of it.
TEST(CheckLimitValues, ChecksInOrderAndTheWireForm)
{
    struct Case {
        std::array<std::string, 4> texts;
        LimitCheck check;
    };
    const Case cases[] = {
        {{"+12.5", "-02.0", "+10.0", "+00.5"}, LimitCheck::Ok},
        {{"+12.5", "-02.0", "+10.0", "+0.5"}, LimitCheck::Length},
        {{"+12.5", "-02.0", "+10.0", "+00.5x"}, LimitCheck::Length},
        // The first failing value decides, even if a later one fails earlier checks.
        {{"012.5", "-02.0", "+10.0", "+0.5"}, LimitCheck::Sign},
        {{"+1250", "-02.0", "+10.0", "+00.5"}, LimitCheck::NoPoint},
        {{"+12.5", "+1.25", "+10.0", "+00.5"}, LimitCheck::PointPlace},
        {{"+12.5", "-0a.0", "+10.0", "+00.5"}, LimitCheck::Number},
        {{"+1.2.", "-0.20", "+1.00", "+0.50"}, LimitCheck::Number},
        // A blank inside (an unfilled place) is refused, not sent as "0 1.5".
        {{"+ 1.5", "-02.0", "+10.0", "+00.5"}, LimitCheck::Number},
        {{"+12.5", "-02.0", "+10.0", "+00. "}, LimitCheck::Number},
    };
    for (const auto& c : cases) {
        const LimitValues result = CheckLimitValues(c.texts);
        EXPECT_EQ(result.check, c.check) << c.texts[0] << " " << c.texts[1] << " " << c.texts[2] << " " << c.texts[3];
    }
    const auto ok = CheckLimitValues({"+12.5", "-02.0", "+10.0", "+00.5"});
    // In the wire form, "+" is replaced by "0" and "-" is kept, so each value stays five
    // characters.
    EXPECT_EQ(ok.wire, (std::array<std::string, 4>{"012.5", "-02.0", "010.0", "000.5"}));
}

// What passes is sent as it is: every value must be a whole wire value (the
// sign place, then digits with one point). A second sign after the first was
// taken for the number's own sign and "--9.0" or "0+1.5" went to the unit.
TEST(CheckLimitValues, OnlyWholeWireValuesPass)
{
    const std::array<std::array<std::string, 4>, 4> refused = {{
        {"+10.0", "+00.0", "-00.0", "--9.0"},
        {"++1.5", "+00.0", "+01.0", "+02.0"},
        {"+-1.5", "+00.0", "+01.0", "+02.0"},
        {"-+.25", "+0.00", "+1.00", "+2.00"},
    }};
    for (const auto& texts : refused) {
        const LimitValues result = CheckLimitValues(texts);
        EXPECT_EQ(result.check, LimitCheck::Number) << texts[0] << " " << texts[3];
    }
    // Values with the point right after the sign also pass, and each resulting wire value must be
    // readable by TrySensorValue.
    const LimitValues ok = CheckLimitValues({"-.125", "+.250", "+.900", "+.000"});
    ASSERT_EQ(ok.check, LimitCheck::Ok);
    for (const std::string& wire : ok.wire) {
        double value = 0;
        EXPECT_TRUE(TrySensorValue(wire, value)) << wire;
    }
}

// Accepted texts are an optional "-", then digits and at most one point, with at least one digit.
// Blanks, commas, exponents, a second point, and a bare "-" or "." are all refused.
TEST(SensorNumber, DigitsWithOnePointOnly)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"012.5", true, 12.5}, {"-02.0", true, -2.0}, {"01.000", true, 1.0}, {".5", true, 0.5},
        {"", false, 0},        {"-", false, 0},       {".", false, 0},       {" 1.5", false, 0},
        {"1.5 ", false, 0},    {"1,5", false, 0},     {"1.2.3", false, 0},   {"1e3", false, 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_EQ(TrySensorNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// The cases fit this rule: a value is read only from exactly five characters whose first character
// is "0" or "-", with at most one point. The result is the index of the point in those five
// characters, so "0.123" gives 1 and "012.3" gives 3, or 0 when there is no point.
TEST(DecimalPointFromUpper, OnlyAWholeValueSetsIt)
{
    struct Case {
        const char* wire;
        std::optional<int> position;
    };
    const Case cases[] = {
        {"012.3", 3},
        {"0.123", 1},
        {"-1.25", 2},
        {"01234", 0},
        {"01234.", std::nullopt},
        {"012.", std::nullopt},   // cut short
        {"01?.3", std::nullopt},  // garbled
        {"01.2.", std::nullopt},  // two points
        {"+12.3", std::nullopt},  // the sign place on the wire is "0" or "-"
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecimalPointFromUpper(c.wire), c.position) << c.wire;
}

TEST(ParseSensorChannelReply, AnalogDiscreteAndBrokenAnswers)
{
    // The reply layout is "~000u", channel, type, two-digit unit, then four five-character values.
    // For channel 1, type 2 and unit 05 this gives the four texts shown.
    const auto analog = ParseSensorChannelReply("~000u1205012.3-02.0010.0000.5");
    EXPECT_FALSE(analog.discrete);
    EXPECT_EQ(analog.channel, 1);
    EXPECT_EQ(analog.type, 2);
    EXPECT_EQ(analog.unit, 5);
    EXPECT_EQ(analog.values, (std::array<std::string, 4>{"012.3", "-02.0", "010.0", "000.5"}));
    EXPECT_FALSE(analog.badText);

    using Senses = std::array<std::optional<bool>, 5>;
    // For channel 9, every character other than "0" counts as active, so "1", "2" and "x" all give
    // true.
    const auto discrete = ParseSensorChannelReply("~000u9012x0000");
    EXPECT_TRUE(discrete.discrete);
    EXPECT_EQ(discrete.active, (Senses{false, true, true, true, false}));
    // A cut-short discrete answer: the inputs it does not reach are left out.
    EXPECT_EQ(ParseSensorChannelReply("~000u90").active,
              (Senses{false, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

    // A type that is not a digit ends the read there.
    const auto badType = ParseSensorChannelReply("~000u1x05012.3-02.0010.0000.5");
    EXPECT_EQ(badType.channel, 1);
    EXPECT_FALSE(badType.type);
    EXPECT_FALSE(badType.unit);
    // badText holds the field that failed: one character for a bad type, and two for a bad unit ("
    // 5" below).
    EXPECT_EQ(badType.badText, "x");
    EXPECT_EQ(badType.values[0], "");

    const auto badUnit = ParseSensorChannelReply("~000u12 5012.3");
    EXPECT_EQ(badUnit.type, 2);
    EXPECT_EQ(badUnit.badText, " 5");

    // Cut short: a value is whole or left out; a cut channel, type or unit
    // ends the read without an error.
    const auto cut = ParseSensorChannelReply("~000u1205012.3-02.");
    EXPECT_EQ(cut.values, (std::array<std::string, 4>{"012.3", "", "", ""}));
    EXPECT_FALSE(cut.badText);
    const auto cutUnit = ParseSensorChannelReply("~000u120");
    EXPECT_EQ(cutUnit.type, 2);
    EXPECT_FALSE(cutUnit.unit);
    EXPECT_FALSE(cutUnit.badText);
    const auto bare = ParseSensorChannelReply("~000u");
    EXPECT_FALSE(bare.channel);
    EXPECT_FALSE(bare.badText);

    // A calibration reply is "~000d", the channel, then a six-character coefficient. Anything
    // shorter gives "".
    EXPECT_EQ(ParseCalibrationReply("~000d101.234"), "01.234");
    EXPECT_EQ(ParseCalibrationReply("~000d101.23"), "");
    EXPECT_EQ(ParseCalibrationReply("~000d"), "");
}

// The cases fit this method: the value is written with fifteen fixed decimals, then the units
// digit and the first three decimals are kept without rounding. For example, 2/3 becomes
// 0.666666666666667 and then "0666". Negative values, NaN and anything that reaches 10 give
// nullopt, while -0.0 still gives "0000".
TEST(CoefficientDigits, FifteenDigitsFixedThenCutAfterTheThirdDecimal)
{
    struct Case {
        double value;
        std::optional<std::string> digits;
    };
    const Case cases[] = {
        {1.0, "1000"},          {0.5, "0500"},
        {1.005, "1005"},                          // stored as 1.00499...: fifteen digits give 1.005
        {2.0 / 3, "0666"},                        // cut, not rounded
        {9.9996, "9999"},       {5e-05, "0000"},  // no exponent form
        {0.0015, "0001"},       {0.0, "0000"},
        {-0.0, "0000"},         {1e-300, "0000"},
        {10.0, std::nullopt},   {std::nextafter(10.0, 0.0), std::nullopt},  // fifteen digits round it up to 10
        {-0.001, std::nullopt}, {std::nan(""), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CoefficientDigits(c.value), c.digits) << c.value;
}

// Each Ok case matches the old coefficient times current over the midpoint of the two limits. For
// example, 1.5 × 75 / 50 = 2.25 gives "2250", and 9.0 × 100 / 50 = 18 falls out of range. Failing
// checks give empty digits.
TEST(CalculateCalibration, ScalesTheOldCoefficientOrSaysWhyNot)
{
    struct Case {
        CalibrationInput input;
        CalibrationCheck check;
        std::string digits;
    };
    const Case cases[] = {
        {{"01.000", 50, 100, 0, 2}, CalibrationCheck::Ok, "1000"},
        {{"01.000", 25, 100, 0, 1}, CalibrationCheck::Ok, "0500"},
        {{"02.000", 5, 15, -5, 2}, CalibrationCheck::Ok, "2000"},
        {{"1.5", 75, 100, 0, 1}, CalibrationCheck::Ok, "2250"},
        {{"", 50, 100, 0, 2}, CalibrationCheck::NoCoefficient, ""},
        {{"01.0 0", 50, 100, 0, 2}, CalibrationCheck::NoCoefficient, ""},
        {{"01.000", kNoValue, 100, 0, 2}, CalibrationCheck::NoCurrent, ""},
        {{"01.000", 50, kNoValue, 0, 2}, CalibrationCheck::NoLimits, ""},
        {{"01.000", 50, 100, kNoValue, 2}, CalibrationCheck::NoLimits, ""},
        {{"01.000", 50, 40, 40, 2}, CalibrationCheck::EqualLimits, ""},
        {{"01.000", 50, 100, 0, -1}, CalibrationCheck::NoType, ""},
        {{"01.000", 50, 100, 0, 0}, CalibrationCheck::SensorOff, ""},
        {{"09.000", 100, 100, 0, 1}, CalibrationCheck::OutOfRange, ""},
        {{"01.000", -10, 100, 0, 1}, CalibrationCheck::OutOfRange, ""},
    };
    for (const auto& c : cases) {
        const CalibrationResult result = CalculateCalibration(c.input);
        EXPECT_EQ(result.check, c.check) << c.input.oldCoefficient << " " << c.input.current;
        EXPECT_EQ(result.digits, c.digits) << c.input.oldCoefficient << " " << c.input.current;
    }
}

}  // namespace
}  // namespace rzk
