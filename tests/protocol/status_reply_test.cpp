/*
 * Status and key replies are checked as the dispatch hands them over: a frame body followed by its
 * two-character checksum, so the parser must keep those last two characters out of every field. A
 * status reply carries the guard and power characters, the time, optional CR-ended lines with the
 * date and signal level, and a line from the sensor unit. Framed and SensorLine build these texts.
 * The sensor line is split into analog fields, each a state letter and six characters, and
 * discrete inputs read by their first character. Key replies and commands share one encoding of
 * key and state.
 */
#include "protocol/status_reply.h"

#include <gtest/gtest.h>

#include "protocol/frame.h"

namespace rzk {
namespace {

// A frame text as the dispatch delivers it: the body and its checksum.
std::string Framed(const std::string& body)
{
    // HexByte of the checksum is appended directly, with nothing between it and the body.
    return body + HexByte(Checksum(body));
}

// A sensor-unit line: bus address, error letter, five analog fields, three
// counter fields, the discrete inputs (two characters each), CR.
std::string SensorLine(char error, const std::string& ch1, const std::string& ch2, const std::string& inputs)
{
    // Offsets follow from this layout: five characters of address and error letter, five analog
    // fields of 7 characters, three counter fields of 7, so the inputs start at character 61 and
    // the whole line is 72 characters with its CR.
    std::string line = std::string("5000") + error + ch1 + ch2 + "o000000" + "o000000" + "o000000";
    line += std::string(21, '0');
    for (char c : inputs)
        line += std::string(1, c) + "0";
    return line + "\r";
}

// Guard '0', power '1', then "103005", which becomes the time 10:30:05; the date comes from a
// separate "D" line, so "D240315" turns into 15.03.24 in the clock text.
const std::string kStatusHead = "$RZST01103005\r";

TEST(StatusReply, ReadsClockLampsAndSignal)
{
    const StatusReply r = ParseStatusReply(Framed(kStatusHead + "D240315,17\r"));
    EXPECT_EQ(r.guard, Lamp::Green);
    EXPECT_EQ(r.power, Lamp::Red);
    EXPECT_EQ(r.clock, "15.03.24 10:30:05");
    EXPECT_EQ(r.signal, 17);
    EXPECT_FALSE(r.sensor);
}

// As the table records, a guard character of 0 or 2 is green, 1 or 3 red and 4 unchanged; a power
// character of 0 is green, while 1 and 'x' are red.
TEST(StatusReply, GuardAndPowerCharacters)
{
    struct Case {
        std::string flags;
        Lamp guard, power;
    } cases[] = {
        {"00", Lamp::Green, Lamp::Green}, {"20", Lamp::Green, Lamp::Green},     {"11", Lamp::Red, Lamp::Red},
        {"3x", Lamp::Red, Lamp::Red},     {"40", Lamp::Unchanged, Lamp::Green},
    };
    for (const auto& c : cases) {
        const StatusReply r = ParseStatusReply(Framed("$RZST" + c.flags + "103005\r"));
        EXPECT_EQ(r.guard, c.guard) << c.flags;
        EXPECT_EQ(r.power, c.power) << c.flags;
    }
}

// A short reply: what lies at the lamps' places is the checksum, or nothing.
TEST(StatusReply, ChecksumDigitsAreNeverReadAsFields)
{
    struct Case {
        std::string body;
        Lamp guard, power;
    } cases[] = {{"$RZST", Lamp::Unchanged, Lamp::Unchanged}, {"$RZST1", Lamp::Red, Lamp::Unchanged}};
    for (const auto& c : cases) {
        // With "$RZST" alone the characters after the prefix are checksum digits, so both lamps
        // stay unchanged; "$RZST1" sets only the guard.
        const StatusReply r = ParseStatusReply(Framed(c.body));
        EXPECT_EQ(r.guard, c.guard) << c.body;
        EXPECT_EQ(r.power, c.power) << c.body;
        EXPECT_FALSE(r.clock);
        EXPECT_FALSE(r.signal);
    }
    EXPECT_EQ(ParseStatusReply("").guard, Lamp::Unchanged);
}

// As the table records, digits above 31 read as 31 except "99", which reads as 0, as do non-digits
// and a minus sign; one digit is accepted, and an empty field gives no level at all.
TEST(StatusReply, SignalLevels)
{
    struct Case {
        std::string digits;
        std::optional<int> level;
    } cases[] = {
        {"31", 31}, {"00", 0}, {"99", 0}, {"45", 31}, {"xx", 0}, {"-5", 0}, {"7", 7}, {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseStatusReply(Framed(kStatusHead + "D240315," + c.digits + "\r")).signal, c.level) << c.digits;
}

TEST(StatusReply, OnlyWholeLinesAndOnlyUnitZeroZeroZeroCount)
{
    const std::string unit = SensorLine('0', "N012.34", "N-12.34", "02111");
    // Another bus number, and a line that lacks its CR (cut off by the checksum).
    const std::string other = "5001" + unit.substr(4);
    // Only address "5000" is taken as the sensor unit; another address gives no sensor status.
    EXPECT_FALSE(ParseStatusReply(Framed(kStatusHead + other)).sensor);
    const std::string cut = unit.substr(0, unit.size() - 1);
    // A line without its closing CR is not read, because at the end of the frame the checksum
    // would sit in its place.
    EXPECT_FALSE(ParseStatusReply(Framed(kStatusHead + cut)).sensor);
    EXPECT_FALSE(ParseStatusReply(Framed(kStatusHead + "D240315,17")).signal);

    // Lines are scanned one by one, so an unrelated line and a junk line before the unit line do
    // not stop the unit or the date line from being read.
    const StatusReply r = ParseStatusReply(Framed(kStatusHead + other + "X\r" + unit + "D240315,05\r"));
    ASSERT_TRUE(r.sensor);
    EXPECT_EQ(r.sensor->analog[0].value, "12.34");
    EXPECT_EQ(r.signal, 5);
}

// As the table records, the letter sets the state text and the six characters after it the value:
// a '0' in the first place is dropped while a '-' is kept; failure and disabled letters give no
// value; an unknown letter or a field shorter than seven gives nothing; current is parsed only
// from digits, '-' and '.'.
TEST(SensorUnitStatus, AnalogFields)
{
    struct Case {
        std::string field, value, state;
        double current;
    } cases[] = {
        {"N012.34", "12.34", "", 12.34},
        {"N-12.34", "-12.34", "", -12.34},
        {"M012.34", "12.34", "Выше максимального", 12.34},
        {"m-001.5", "-001.5", "Ниже минимального", -1.5},
        {"E012.34", "", "Отказ датчика A>max", kNoValue},
        {"e012.34", "", "Отказ датчика A<min", kNoValue},
        {"o000000", "", "Датчик отключен", kNoValue},
        {"N0ab.cd", "ab.cd", "", kNoValue},
        {"N01e+02", "1e+02", "", kNoValue},
        {"?012.34", "", "", kNoValue},
        {"N012.3", "", "", kNoValue},  // cut short
    };
    for (const auto& c : cases) {
        const AnalogReading r = ParseAnalogField(c.field);
        EXPECT_EQ(r.value, c.value) << c.field;
        EXPECT_EQ(r.state, c.state) << c.field;
        EXPECT_DOUBLE_EQ(r.current, c.current) << c.field;
    }
}

// The number reading knows "nan(...)" and "inf" as well; a device value is
// digits, a "-" and a "." only, so those texts are no current value (it once
// came through as NaN and the calibration took it for a reading).
TEST(SensorUnitStatus, NotANumberTextIsNoCurrentValue)
{
    for (const char* field : {"N0nan()", "N-nan()", "Mnan(12", "m0NAN()", "N-inf00", "N0inf00", "N0-.5e"}) {
        const AnalogReading r = ParseAnalogField(field);
        EXPECT_EQ(r.current, kNoValue) << field;
    }
    // "-.500" is still a number, so a value with a sign and no digit before the point is read.
    EXPECT_DOUBLE_EQ(ParseAnalogField("N0-.500").current, -0.5);
    EXPECT_DOUBLE_EQ(ParseAnalogField("N005.00").current, 5.0);
}

TEST(SensorUnitStatus, DiscreteInputs)
{
    const SensorUnitStatus s = ParseSensorUnitStatus(SensorLine('0', "N005.25", "N001.00", "02135"));
    const std::array<std::optional<bool>, 5> want{true, true, false, false, false};
    // Input characters 0 and 2 read as true, and 1, 3 and 5 as false.
    EXPECT_EQ(s.inputs, want);
    EXPECT_EQ(s.error, "");
}

TEST(SensorUnitStatus, ErrorLetterLeavesEverythingUnknown)
{
    struct Case {
        char letter;
        std::string text;
    } cases[] = {
        {'S', "Ошибка связи"}, {'B', "Заблокирован"}, {'C', "Неверный код команды"}, {'K', "Неверный код канала"}};
    for (const auto& c : cases) {
        const SensorUnitStatus s = ParseSensorUnitStatus(SensorLine(c.letter, "N005.25", "N001.00", "00000"));
        EXPECT_EQ(s.error, c.text);
        // With an error letter only the error text is set; analog fields and inputs keep their
        // defaults, whatever the line holds.
        EXPECT_EQ(s, (SensorUnitStatus{c.text, {}, {}})) << c.letter;
    }
}

// A line that ends early: the fields and inputs that did not arrive are absent.
TEST(SensorUnitStatus, ShortLineShowsNothingOfWhatIsMissing)
{
    const std::string full = SensorLine('0', "N005.25", "M001.50", "00000");
    // Sixteen characters keep the first analog field whole and four characters of the second,
    // which is then left as an empty reading.
    const SensorUnitStatus s = ParseSensorUnitStatus(full.substr(0, 16) + "\r");  // ch1 whole, ch2 cut
    EXPECT_EQ(s.analog[0].value, "05.25");
    EXPECT_EQ(s.analog[1], AnalogReading{});
    EXPECT_EQ(s.inputs, (std::array<std::optional<bool>, 5>{}));

    // Sixty-six characters reach the first character of input 3, enough for it to be read; its
    // second character is not needed.
    const SensorUnitStatus three = ParseSensorUnitStatus(full.substr(0, 66));  // inputs 1-3 only
    const std::array<std::optional<bool>, 5> want{true, true, true, std::nullopt, std::nullopt};
    EXPECT_EQ(three.inputs, want);
}

TEST(KeyReply, KeyLampAndResult)
{
    struct Case {
        std::string body;
        std::optional<KeyReply> want;
    } cases[] = {
        {"$RZCW01Y", KeyReply{1, Lamp::Green, true}},
        {"$RZCW10Y", KeyReply{2, Lamp::Red, true}},
        {"$RZCW11N", KeyReply{2, Lamp::Green, false}},
        {"$RZCW1", KeyReply{2, Lamp::Unchanged, std::nullopt}},
        {"$RZCW", std::nullopt},  // its checksum (0A…) is not key 1
        {"$RZCW21Y", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto r = ParseKeyReply(Framed(c.body));
        ASSERT_EQ(r.has_value(), c.want.has_value()) << c.body;
        if (!r)
            continue;
        EXPECT_EQ(r->key, c.want->key) << c.body;
        EXPECT_EQ(r->lamp, c.want->lamp) << c.body;
        EXPECT_EQ(r->done, c.want->done) << c.body;
    }
}

TEST(KeyReply, Commands)
{
    // Commands use the same characters: key 1 is '0' and key 2 is '1', followed by '1' for on and
    // '0' for off.
    EXPECT_EQ(KeyCommand(1, true), "!RZCW01");
    EXPECT_EQ(KeyCommand(1, false), "!RZCW00");
    EXPECT_EQ(KeyCommand(2, true), "!RZCW11");
    EXPECT_EQ(KeyCommand(2, false), "!RZCW10");
}

}  // namespace
}  // namespace rzk
