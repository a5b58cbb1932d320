// The RZK65's live replies and the МЕРАН sensor unit: the status and key
// replies (status_reply.h) and the sensor unit's commands, answers, value
// checks and calibration (sensor_unit.h). Each parser against a reference
// written from its header; each command read back as the device answers it.
//
// Input: byte 0 picks the parser, the rest are its frame and arguments.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "protocol/sensor_unit.h"
#include "protocol/status_reply.h"

namespace {

using namespace rzk;
using fuzz::Reader;
using fuzz::Show;

bool IsDigit(char c)
{
    // Compares character codes, so only ASCII '0' to '9' count, and a negative signed char is
    // never a digit.
    return c >= '0' && c <= '9';
}

// ---- Status reply -------------------------------------------------------------

// A device number: an optional "-", digits and at most one "." (at least
// one digit), read as a number.
double NumberRef(std::string_view text)
{
    // A leading '-' is skipped before counting. "-" alone has no digit and gives kNoValue, and so
    // does "1.2.3", with two points.
    std::size_t i = text.starts_with('-') ? 1 : 0;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.')
            ++points;
        else
            return kNoValue;
    }
    if (digits == 0 || points > 1)
        return kNoValue;
    // Only text the loop accepted gets here, so strtod reads all of it: ".5" gives 0.5 and
    // "-07.05" gives -7.05.
    return std::strtod(std::string(text).c_str(), nullptr);
}

AnalogReading AnalogRef(std::string_view field)
{
    AnalogReading out;
    // Any length but 7 gives the default reading, whose current then becomes kNoValue because its
    // value is empty.
    if (field.size() != 7)
        return out;
    // A '0' in the sign place stands for plus and is dropped: "N007.05" keeps "07.05", while
    // "N-07.05" keeps "-07.05".
    const std::string number(field[1] == '0' ? field.substr(2, 5) : field.substr(1, 6));
    // N, M and m carry a number, and M and m also carry a state text. E, e and o carry only a
    // state text, and any other letter leaves both empty.
    switch (field[0]) {
    case 'N':
        out.value = number;
        break;
    case 'M':
        out.value = number;
        out.state = "Выше максимального";
        break;
    case 'm':
        out.value = number;
        out.state = "Ниже минимального";
        break;
    case 'E':
        out.state = "Отказ датчика A>max";
        break;
    case 'e':
        out.state = "Отказ датчика A<min";
        break;
    case 'o':
        out.state = "Датчик отключен";
        break;
    default:
        break;
    }
    // The current comes from the kept text alone, so a reading with no number, or with text
    // NumberRef rejects, is kNoValue.
    out.current = out.value.empty() ? kNoValue : NumberRef(out.value);
    return out;
}

SensorUnitStatus SensorLineRef(std::string_view line)
{
    // The trailing CR is dropped before any position is taken, so a line reads the same with or
    // without it.
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    SensorUnitStatus out;
    // CharAt counts from 1 here, as the round trip's frames show: position 5 is the error letter
    // right after "5000". Any of S, B, C or K ends the read with that error, and the readings and
    // inputs are left as SensorUnitStatus starts them.
    switch (CharAt(line, 5)) {
    case 'S':
        out.error = "Ошибка связи";
        return out;
    case 'B':
        out.error = "Заблокирован";
        return out;
    case 'C':
        out.error = "Неверный код команды";
        return out;
    case 'K':
        out.error = "Неверный код канала";
        return out;
    default:
        break;
    }
    // Field k takes 0-based places 5+7k to 11+7k. A line too short for a whole field passes a
    // shorter text, and AnalogRef turns that into an empty reading.
    for (std::size_t k = 0; k < 5; ++k)
        out.analog[k] = AnalogRef(line.size() >= 5 + 7 * k ? line.substr(5 + 7 * k, 7) : std::string_view());
    for (std::size_t k = 0; k < 5; ++k) {
        // Inputs sit at every second place from 61, after "5000" and the error letter (5), five
        // fields (35) and 21 filler characters. '0' and '2' read true and any other character
        // false; a missing or NUL character leaves the input unset.
        const std::size_t at = 61 + 2 * k;
        if (at < line.size() && line[at] != '\0')
            out.inputs[k] = line[at] == '0' || line[at] == '2';
    }
    return out;
}

bool SameReading(const AnalogReading& a, const AnalogReading& b)
{
    // Two readings match when value and state match and their currents are equal or both NaN,
    // since NaN never equals itself.
    return a.value == b.value && a.state == b.state &&
           (a.current == b.current || (std::isnan(a.current) && std::isnan(b.current)));
}

bool SameSensor(const SensorUnitStatus& a, const SensorUnitStatus& b)
{
    for (std::size_t k = 0; k < 5; ++k)
        if (!SameReading(a.analog[k], b.analog[k]))
            return false;
    return a.error == b.error && a.inputs == b.inputs;
}

void CheckStatusReply(Reader& in)
{
    // At most 250 characters. The frame's last two are taken as its checksum and left out of the
    // body.
    const std::string frame = in.Text(250);
    const StatusReply reply = ParseStatusReply(frame);
    const std::string body = frame.substr(0, frame.size() >= 2 ? frame.size() - 2 : 0);

    // Guard '0' or '2' is green and '1' or '3' is red; anything else, or no character, leaves the
    // lamp unchanged. Power is unchanged only when missing, green on '0' and red otherwise.
    const char guard = CharAt(body, 6);
    FUZZ_CHECK(reply.guard == (guard == '0' || guard == '2'   ? Lamp::Green
                               : guard == '1' || guard == '3' ? Lamp::Red
                                                              : Lamp::Unchanged));
    const char power = CharAt(body, 7);
    FUZZ_CHECK(reply.power == (power == '\0' ? Lamp::Unchanged : power == '0' ? Lamp::Green : Lamp::Red));

    // Whole lines from position 15 of the body.
    std::optional<SensorUnitStatus> sensor;
    std::optional<std::string> clock;
    std::optional<int> signal;
    // 0-based place 14 follows "$RZ", the letter, "T", guard, power, six time digits and CR. Only
    // lines ended by CR count, text after the last CR is dropped, and a later line of either kind
    // replaces an earlier one.
    std::string tail = body.size() >= 14 ? body.substr(14) : std::string();
    for (std::size_t cr = tail.find('\r'); cr != std::string::npos; cr = tail.find('\r')) {
        const std::string line = tail.substr(0, cr);
        tail.erase(0, cr + 1);
        if (line.starts_with("5000")) {
            sensor = SensorLineRef(line);
        } else if (line.starts_with('D')) {
            // A date line "Dyymmdd,ll" gives day, month and year reversed with dots, then the time
            // pairs from the body's 0-based places 7 to 12 joined by colons.
            if (line.size() >= 7)
                clock = line.substr(5, 2) + "." + line.substr(3, 2) + "." + line.substr(1, 2) + " " +
                        body.substr(7, 2) + ":" + body.substr(9, 2) + ":" + body.substr(11, 2);
            // The signal level is the two characters after the comma. Text TryStrToInt rejects
            // reads as 0, and so does 99; the rest is clamped to 0..31, so 45 gives 31 and -5
            // gives 0.
            const std::string level = line.size() >= 9 ? line.substr(8, 2) : std::string();
            if (!level.empty()) {
                int value = 0;
                if (!TryStrToInt(level, value) || value == 99)
                    value = 0;
                signal = value < 0 ? 0 : value > 31 ? 31 : value;
            }
        }
    }
    FUZZ_CHECK_MSG(reply.clock == clock, Show(frame));
    FUZZ_CHECK_MSG(reply.signal == signal, Show(frame));
    FUZZ_CHECK_MSG(reply.sensor.has_value() == sensor.has_value(), Show(frame));
    if (sensor)
        FUZZ_CHECK_MSG(SameSensor(*reply.sensor, *sensor), Show(frame));

    // Each analog field on its own; a current value is a number or unknown.
    const std::string field = in.Text(8);
    const AnalogReading reading = ParseAnalogField(field);
    // The next 8 bytes are checked as a lone field; any length but 7 must give an empty reading.
    FUZZ_CHECK_MSG(SameReading(reading, AnalogRef(field)), Show(field));
    FUZZ_CHECK_MSG(reading.current == kNoValue || std::isfinite(reading.current), Show(field));
}

// A status reply made as the device makes it, read back.
void CheckStatusRoundTrip(Reader& in)
{
    // Guard is '0' to '3' and power is '0' or '1', so neither lamp can come back Unchanged here.
    const char guard = static_cast<char>('0' + in.Byte() % 4);
    const char power = static_cast<char>('0' + in.Byte() % 2);
    char time[8];
    std::snprintf(time, sizeof time, "%02d%02d%02d", in.Byte() % 24, in.Byte() % 60, in.Byte() % 60);
    std::string text = std::string("$RZ") + (in.Bool() ? 'S' : 'C') + "T" + guard + power + time + "\r";

    const bool withSensor = in.Bool();
    std::array<std::string, 5> fields;
    std::string inputs;
    // Drawn before the branch, so it consumes a byte whether or not a sensor line is built.
    const char error = "0SBCK"[in.Byte() % 5];
    if (withSensor) {
        std::string line = std::string("5000") + error;
        for (std::string& field : fields) {
            static const char letters[] = "NMmEeo";
            field = letters[in.Byte() % 6];
            char value[8];
            const int whole = in.Byte() % 100;
            // A field is a letter and six characters. 'N' with '0', 7 and 5 gives "N007.05", which
            // the parser keeps as "07.05", current 7.05.
            std::snprintf(value, sizeof value, "%c%02d.%02d", in.Bool() ? '0' : '-', whole, in.Byte() % 100);
            field += value;
            line += field;
        }
        // The 21 filler zeros put the first input at 0-based place 61. Each of the eight inputs is
        // followed by '0', so the inputs fall on every second place.
        line += std::string(21, '0');
        for (int k = 0; k < 8; ++k) {
            inputs += static_cast<char>('0' + in.Byte() % 4);
            line += inputs.back();
            line += '0';
        }
        text += line + "\r";
    }
    char date[16];
    const int year = in.Byte() % 100, month = 1 + in.Byte() % 12, day = 1 + in.Byte() % 31;
    const int level = in.Byte() % 100;
    // The date line is "Dyymmdd,ll". Day 31 is allowed in any month, since the parser only moves
    // the digits.
    std::snprintf(date, sizeof date, "D%02d%02d%02d,%02d", year, month, day, level);
    text += std::string(date) + "\r";
    // The cut keeps the text and the two checksum characters, leaving out anything AddChecksum
    // adds beyond them.
    const std::string frame = AddChecksum(text).substr(0, text.size() + 2);

    const StatusReply reply = ParseStatusReply(frame);
    FUZZ_CHECK(reply.guard == (guard == '0' || guard == '2' ? Lamp::Green : Lamp::Red));
    FUZZ_CHECK(reply.power == (power == '0' ? Lamp::Green : Lamp::Red));
    char clock[32];
    // The expected clock is day, month and year from the date line, then the three time pairs,
    // each taken with %.2s.
    std::snprintf(clock, sizeof clock, "%02d.%02d.%02d %.2s:%.2s:%.2s", day, month, year, time, time + 2, time + 4);
    FUZZ_CHECK_MSG(reply.clock == std::string(clock), Show(frame));
    // Level 99 reads as 0 and 32 to 98 are clamped to 31.
    FUZZ_CHECK(reply.signal == (level == 99 ? 0 : level > 31 ? 31 : level));
    FUZZ_CHECK(reply.sensor.has_value() == withSensor);
    if (!withSensor)
        return;
    const SensorUnitStatus& sensor = *reply.sensor;
    // With an error letter, no reading carries a number.
    if (error != '0') {
        FUZZ_CHECK(!sensor.error.empty());
        for (const AnalogReading& reading : sensor.analog)
            FUZZ_CHECK(reading.current == kNoValue);
        return;
    }
    FUZZ_CHECK(sensor.error.empty());
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string& field = fields[k];
        const AnalogReading& reading = sensor.analog[k];
        // Only N, M and m fields have a number. The state is empty for N alone, since every other
        // letter drawn here sets one.
        const bool shown = field[0] == 'N' || field[0] == 'M' || field[0] == 'm';
        const std::string value = field[1] == '0' ? field.substr(2) : field.substr(1);
        FUZZ_CHECK(reading.value == (shown ? value : std::string()));
        if (shown)
            FUZZ_CHECK(reading.current == std::strtod(value.c_str(), nullptr));
        else
            FUZZ_CHECK(reading.current == kNoValue);
        FUZZ_CHECK(reading.state.empty() == (field[0] == 'N'));
        // Only the first five of the eight inputs drawn are read.
        FUZZ_CHECK(sensor.inputs[k] == (inputs[k] == '0' || inputs[k] == '2'));
    }
}

void CheckKeyReply(Reader& in)
{
    const std::string frame = in.Text(16);
    const std::optional<KeyReply> reply = ParseKeyReply(frame);
    const std::string body = frame.substr(0, frame.size() >= 2 ? frame.size() - 2 : 0);
    // Body place 6 (counted from 1) is the key: '0' is key 1, '1' is key 2, and anything else
    // gives no reply. Place 7 is the lamp, red on '0' and green otherwise. Place 8 is the result:
    // unset when missing, true only for 'Y'.
    const char key = CharAt(body, 6);
    if (key != '0' && key != '1') {
        FUZZ_CHECK(!reply);
    } else {
        FUZZ_CHECK(reply && reply->key == (key == '0' ? 1 : 2));
        const char state = CharAt(body, 7);
        FUZZ_CHECK(reply->lamp == (state == '\0' ? Lamp::Unchanged : state == '0' ? Lamp::Red : Lamp::Green));
        const char result = CharAt(body, 8);
        FUZZ_CHECK(reply->done == (result == '\0' ? std::nullopt : std::optional<bool>(result == 'Y')));
    }

    // A key command, answered as the device answers it.
    const int which = static_cast<signed char>(in.Byte());
    const bool on = in.Bool();
    const std::string command = KeyCommand(which, on);
    FUZZ_CHECK(command == std::string("!RZCW") + (which == 2 ? '1' : '0') + (on ? '1' : '0'));
    // The answer repeats the command's key and state after "$RZCW", adds 'Y' and ends with two
    // characters taken as the checksum. "!RZCW11" is answered "$RZCW11Y" plus two, which reads as
    // key 2, green, done.
    const std::optional<KeyReply> answer = ParseKeyReply("$RZCW" + command.substr(5) + "Y" + in.Fixed(2));
    FUZZ_CHECK(answer && answer->key == (which == 2 ? 2 : 1) && answer->lamp == (on ? Lamp::Green : Lamp::Red) &&
               answer->done == true);
}

// ---- Sensor unit ----------------------------------------------------------------

bool SensorNumberRef(std::string_view text)
{
    // One optional sign, then digits with at most one point; a second point gives false, and at
    // least one digit is needed. "+.5" passes, while "-" and "1.2.3" do not.
    std::size_t i = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    int digits = 0;
    int points = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && points == 0)
            ++points;
        else
            return false;
    }
    return digits > 0;
}

bool SensorValueRef(std::string_view wire)
{
    // A wire value is exactly five characters: '0' for plus or '-', then digits with at most one
    // point. "012.5" and "-1234" pass, and "+12.5" fails.
    if (wire.size() != 5 || (wire[0] != '0' && wire[0] != '-'))
        return false;
    int points = 0;
    for (const char c : wire.substr(1)) {
        if (c == '.')
            ++points;
        else if (!IsDigit(c))
            return false;
    }
    return points <= 1;
}

// What a channel answer's parse gives, as one line, for comparing two parses.
std::string Describe(const SensorChannelReply& reply)
{
    // Unset flags and fields print as "-", so a missing field and a zero stay apart in the
    // comparison.
    std::string out = reply.discrete ? "discrete" : "analog";
    for (const auto& sense : reply.active)
        out += sense ? (*sense ? " 1" : " 0") : " -";
    for (const auto* field : {&reply.channel, &reply.type, &reply.unit})
        out += *field ? " " + std::to_string(**field) : " -";
    for (const std::string& value : reply.values)
        out += " [" + value + "]";
    out += reply.badText ? " bad[" + *reply.badText + "]" : " ok";
    return out;
}

// The dispatch's side of the sensor unit's answers: every text handed to a
// sensor parser, and a line for every call with what the parser made of it.
class SensorAnswers : public ReplyContext {
public:
    std::vector<std::string> texts;
    std::vector<std::string> calls;

    // Fixed answers, so two dispatches of the same text see the same context.
    int ActiveWindow() const override { return 0; }
    int DecimalPoint() const override { return -1; }
    // Logs are kept among the calls, so the two frames must also log alike.
    void AddLog(const std::string& text, LogKind) override { calls.push_back("log " + text); }
    void AddDeviceLog(const std::string&, LogKind) override { Other(); }
    void SendCommand(const std::string&) override { Other(); }
    void SendNextInitialRequest() override { Other(); }
    void SetOperatingMode(int) override { Other(); }
    void ParsePhones(const std::string&) override { Other(); }
    void SendNextPhone() override { Other(); }
    void ParseDeviceTable(const std::string&) override { Other(); }
    void DeviceTableWritten() override { Other(); }
    void ParseFtpBlock(const std::string&) override { Other(); }
    void ParseTransferModes(const std::string&) override { Other(); }
    void ParseWaterBlock(const std::string&) override { Other(); }
    void ParseDrainageBlock(const std::string&) override { Other(); }
    void ParseOptionsBlock(const std::string&) override { Other(); }
    void ParseAllowedCommands(const std::string&) override { Other(); }
    void ParseStatusReply(const std::string&) override { Other(); }
    void ParseKeyReply(const std::string&) override { Other(); }
    // Each parser call records the text it was handed and, as one line, what the parser made of
    // it.
    void ParseSensorChannelReply(const std::string& text) override
    {
        texts.push_back(text);
        calls.push_back("channel " + Describe(rzk::ParseSensorChannelReply(text)));
    }
    void ParseCalibrationReply(const std::string& text) override
    {
        texts.push_back(text);
        calls.push_back("calibration [" + rzk::ParseCalibrationReply(text) + "]");
    }

private:
    // The sensor dispatch calls nothing else.
    static void Other() { FUZZ_CHECK(false); }
};

// A channel answer against a reference: each field read only when all its
// characters are in the text; a channel, type or unit that is there whole
// but is not digits ends the read with its text, one cut short ends it
// without.
void CheckChannelAnswer(const std::string& text)
{
    const SensorChannelReply reply = ParseSensorChannelReply(text);
    // '9' at place 6 (counted from 1) marks a discrete answer, whatever follows it.
    if (CharAt(text, 6) == '9') {
        FUZZ_CHECK(reply.discrete);
        for (std::size_t k = 0; k < 5; ++k) {
            const std::size_t at = 6 + k;  // 0-based place of input k + 1
            // A character that is there sets the flag, true unless it is '0'; one past the end
            // leaves it unset. So "~000U91" sets only input 1, to true.
            if (at < text.size())
                FUZZ_CHECK(reply.active[k] == (text[at] != '0'));
            else
                FUZZ_CHECK(!reply.active[k]);
        }
        return;
    }
    FUZZ_CHECK(!reply.discrete);
    std::optional<std::string> bad;
    bool ended = false;
    // pos counts from 1. A field cut short sets ended; one that is whole but not all digits
    // records its text in bad. After either, every later field must be unset. ended stays false
    // once bad is set, and value is used only when every character is a digit.
    const auto field = [&](std::size_t pos, std::size_t count, std::optional<int> got) {
        if (ended || bad || pos - 1 + count > text.size()) {
            ended = ended || !bad;
            FUZZ_CHECK(!got);
            return;
        }
        const std::string part = text.substr(pos - 1, count);
        bool digits = true;
        int value = 0;
        for (const char c : part) {
            digits = digits && IsDigit(c);
            value = value * 10 + (c - '0');
        }
        if (!digits) {
            bad = part;
            FUZZ_CHECK(!got);
            return;
        }
        FUZZ_CHECK(got == value);
    };
    // Channel is at 0-based place 5, type at 6, and unit at 7 and 8. "~000U1x07" gives channel 1,
    // badText "x", no type and no unit.
    field(6, 1, reply.channel);
    field(7, 1, reply.type);
    field(8, 2, reply.unit);
    FUZZ_CHECK_MSG(reply.badText == bad, Show(text));
    for (std::size_t i = 0; i < 4; ++i) {
        // The four values start at 9, 14, 19 and 24, five characters each, and are read only when
        // all three fields read. "~000U", four field characters and 20 value characters make 29.
        const std::size_t at = 9 + 5 * i;  // 0-based
        const bool whole = !bad && !ended && at + 5 <= text.size();
        FUZZ_CHECK_MSG(reply.values[i] == (whole ? text.substr(at, 5) : std::string()), Show(text));
    }
}

void CheckSensorAnswer(Reader& in)
{
    const std::string text = in.Text(48);
    CheckChannelAnswer(text);
    // The coefficient is the six characters from 0-based place 6, after "~000D" and the channel
    // digit; a text shorter than 12 gives an empty result.
    FUZZ_CHECK(ParseCalibrationReply(text) == (text.size() >= 12 ? text.substr(6, 6) : std::string()));

    // The same text as the body of a frame behind "$", once with its checksum
    // and once with any two characters in its place: the parsers get the
    // body from its first "~" only, so nothing they return can come from the
    // checksum, and both frames are handled alike.
    const std::string body = "$" + text;
    SensorAnswers checked;
    SensorAnswers other;
    HandleSensorReply(body + HexByte(Checksum(body)), checked);
    HandleSensorReply(body + in.Fixed(2), other);
    FUZZ_CHECK_MSG(checked.calls == other.calls, Show(body));
    // (No "~" at all: an empty text.)
    const std::size_t tilde = body.find('~');
    const std::string expected = tilde == std::string::npos ? std::string() : body.substr(tilde);
    for (const std::string& handed : checked.texts) {
        FUZZ_CHECK_MSG(handed == expected, Show(body));
        CheckChannelAnswer(handed);
    }

    // Commands, answered as the unit answers them.
    const int channel = 1 + in.Byte() % 5;
    const int type = in.Byte() % 3;
    const std::string unit = UnitCode(static_cast<signed char>(in.Byte()) % 20);
    std::array<std::string, 4> values;
    for (std::string& value : values) {
        char buf[8];
        // A sign and three digits, then a point inserted at place 1 to 4. '0', 42 and place 2 give
        // "00.42", and place 4 gives "0042."; each value stays five characters.
        std::snprintf(buf, sizeof buf, "%c%03d", in.Bool() ? '0' : '-', in.Byte() % 1000);
        value = buf;
        value.insert(1 + in.Byte() % 4, ".");
        value.resize(5);
    }
    const std::string write = SensorChannelWriteCommand(channel, type, unit, values);
    // Eight prefix characters, channel, type, two unit characters and four five-character values:
    // 8 + 4 + 20 = 32.
    FUZZ_CHECK(write.starts_with("#MRN000U") && write.size() == 32);
    // Through the dispatch, with any checksum: the parse of the body is the
    // parse of the answer itself.
    SensorAnswers written;
    // The answer echoes the command with "~000U" in place of "#MRN000U". The dispatch must hand
    // over the text without "$" and the two last characters.
    HandleSensorReply("$~000U" + write.substr(8) + in.Fixed(2), written);
    FUZZ_CHECK(written.texts.size() == 1 && written.texts[0] == "~000U" + write.substr(8));
    const SensorChannelReply answer = ParseSensorChannelReply(written.texts.front());
    FUZZ_CHECK(!answer.discrete && answer.channel == channel && answer.type == type && !answer.badText);
    // atoi of UnitCode's text, so "07" must parse as unit 7.
    FUZZ_CHECK(answer.unit == std::atoi(unit.c_str()));
    FUZZ_CHECK(answer.values == values);
    FUZZ_CHECK(SensorReadCommand(channel) == "#MRN000u" + std::to_string(channel));
    FUZZ_CHECK(CalibrationReadCommand(channel) == "#MRN000d" + std::to_string(channel));
    FUZZ_CHECK(FrameSensorCommand(write) == NestSensorCommand(write));

    std::array<int, 5> sense{};
    for (int& s : sense)
        s = in.Byte() % 3;
    const std::string discrete = DiscreteWriteCommand(sense);
    // The prefix "#MRN000U9" (9 characters), five sense digits and "000" make 17.
    FUZZ_CHECK(discrete.starts_with("#MRN000U9") && discrete.ends_with("000") && discrete.size() == 17);
    const SensorChannelReply senses = ParseSensorChannelReply("~000U" + discrete.substr(8));
    FUZZ_CHECK(senses.discrete);
    for (std::size_t k = 0; k < 5; ++k)
        FUZZ_CHECK(senses.active[k] == (sense[k] != 0));

    const std::string coefficient = in.Fixed(6);
    const std::string calibration = CalibrationWriteCommand(channel, coefficient);
    FUZZ_CHECK(calibration == "#MRN000D" + std::to_string(channel) + coefficient);
    // The parser takes six characters from place 6, after "~000D" and the channel, so a
    // six-character coefficient comes back whole.
    FUZZ_CHECK(ParseCalibrationReply("~000D" + calibration.substr(8)) == coefficient);
    SensorAnswers calibrated;
    HandleSensorReply("$~000D" + calibration.substr(8) + in.Fixed(2), calibrated);
    // "D" may stand in the coefficient as well: one parse per letter found.
    FUZZ_CHECK(!calibrated.texts.empty());
    for (const std::string& handed : calibrated.texts)
        FUZZ_CHECK(handed == "~000D" + calibration.substr(8));

    const int index = static_cast<signed char>(in.Byte());
    const std::string code = UnitCode(index);
    // A negative index gives "19", 0..9 are padded to two digits, and 10..127 are written plainly.
    FUZZ_CHECK(code == (index < 0 ? "19" : index < 10 ? "0" + std::to_string(index) : std::to_string(index)));
}

void CheckSensorValues(Reader& in)
{
    const std::string text = in.Text(8);
    double value = 0;
    const bool number = TrySensorNumber(text, value);
    FUZZ_CHECK_MSG(number == SensorNumberRef(text), Show(text));
    if (number)
        FUZZ_CHECK(value == std::strtod(text.c_str(), nullptr) && std::isfinite(value));

    const bool whole = TrySensorValue(text, value);
    FUZZ_CHECK_MSG(whole == SensorValueRef(text), Show(text));
    // The point's place is its 0-based index, searched from index 1 so the sign place is skipped;
    // with no point it is 0. "012.5" gives 3 and "-1234" gives 0.
    const std::optional<int> point = DecimalPointFromUpper(text);
    FUZZ_CHECK(point.has_value() == whole);
    if (point) {
        const auto dot = text.find('.', 1);
        FUZZ_CHECK(*point == (dot == std::string::npos ? 0 : static_cast<int>(dot)));
    }
    // LimitForEdit keeps every character but the first and turns a '0' sign into '+', so "012.5"
    // shows as "+12.5".
    const std::string shown = LimitForEdit(text);
    FUZZ_CHECK(shown.size() == text.size() && (text.empty() || shown.substr(1) == text.substr(1)));
    FUZZ_CHECK(text.empty() || shown[0] == (text[0] == '0' ? '+' : text[0]));

    // The four edit values of an analog write.
    std::array<std::string, 4> texts;
    for (std::string& t : texts)
        t = in.Text(6);
    const LimitValues limits = CheckLimitValues(texts);
    // The reference stops at the first text that fails length 5, a '+' or '-' sign, or a point.
    // Then it checks that all four have the point in the same place, then each as a wire value
    // with '+' made '0'.
    LimitCheck expected = LimitCheck::Ok;
    for (const std::string& t : texts) {
        if (t.size() != 5)
            expected = LimitCheck::Length;
        else if (t[0] != '+' && t[0] != '-')
            expected = LimitCheck::Sign;
        else if (t.find('.') == std::string::npos)
            expected = LimitCheck::NoPoint;
        if (expected != LimitCheck::Ok)
            break;
    }
    if (expected == LimitCheck::Ok) {
        for (const std::string& t : texts)
            if (t.find('.') != texts[0].find('.'))
                expected = LimitCheck::PointPlace;
    }
    if (expected == LimitCheck::Ok) {
        for (const std::string& t : texts)
            if (!SensorValueRef((t[0] == '+' ? "0" : "-") + t.substr(1)))
                expected = LimitCheck::Number;
    }
    FUZZ_CHECK_MSG(limits.check == expected, Show(texts[0]) + " " + Show(texts[1]) + " " + Show(texts[2]) + " " +
                                                 Show(texts[3]) + " gave " +
                                                 std::to_string(static_cast<int>(limits.check)));
    if (limits.check == LimitCheck::Ok) {
        // What is sent is a whole wire value, and shown again as typed.
        for (std::size_t i = 0; i < 4; ++i) {
            FUZZ_CHECK(TrySensorValue(limits.wire[i], value));
            FUZZ_CHECK(LimitForEdit(limits.wire[i]) == texts[i]);
        }
    }
}

// The coefficient digits from fifteen significant digits, written by hand.
std::optional<std::string> CoefficientRef(double value)
{
    // NaN fails both comparisons, so NaN, negatives, infinities and 10 or more all give nothing.
    if (!(value >= 0 && value < 10))
        return std::nullopt;
    if (value == 0)
        return "0000";
    char buf[64];
    // %.14e gives fifteen significant digits: 0.0123 prints as "1.23000000000000e-02", and digits
    // keeps the fifteen without the point.
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const std::string digits = std::string(1, buf[0]) + std::string(buf + 2, 14);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    if (exponent >= 1)
        return std::nullopt;  // rounded up to 10
    // Fixed notation: the whole digit and the decimals.
    const std::string fixed = exponent == 0 ? digits : std::string(static_cast<std::size_t>(-exponent), '0') + digits;
    return fixed.substr(0, 4);
}

void CheckCalibration(Reader& in)
{
    double value = 0;
    // There are three sources: any bit pattern (so NaN, infinities and negatives), 0 to 9.9999 in
    // steps of 0.0001, and 0 to 9.999 in steps of 0.001 moved by a signed byte times 1e-16.
    switch (in.Byte() % 3) {
    case 0: {
        const auto bits = in.Int<std::uint64_t>();
        std::memcpy(&value, &bits, sizeof value);
        break;
    }
    case 1:
        value = static_cast<double>(in.Int<std::uint32_t>() % 100000) / 10000.0;
        break;
    default:
        value = (in.Int<std::uint16_t>() % 10000) / 1000.0 + (static_cast<signed char>(in.Byte())) * 1e-16;
        break;
    }
    const std::optional<std::string> digits = CoefficientDigits(value);
    FUZZ_CHECK_MSG(digits == CoefficientRef(value), std::to_string(value));
    if (digits)
        FUZZ_CHECK(digits->size() == 4 && IsDigit((*digits)[0]) && IsDigit((*digits)[3]));

    CalibrationInput input;
    // The old coefficient is either up to seven bytes of any text or "01.000".
    input.oldCoefficient = in.Bool() ? in.Text(7) : "01.000";
    // Each of current, upper and lower is unknown, the tested value, or a signed byte divided by 4
    // (-32 to 31.75).
    const auto number = [&]() -> double {
        switch (in.Byte() % 4) {
        case 0:
            return kNoValue;
        case 1:
            return value;
        default:
            return static_cast<signed char>(in.Byte()) / 4.0;
        }
    };
    input.current = number();
    input.upper = number();
    input.lower = number();
    // The sensor type runs from -3 to 3, and only 1 and 2 can pass.
    input.sensorType = static_cast<signed char>(in.Byte()) % 4;
    const CalibrationResult result = CalculateCalibration(input);
    double old = 0;
    CalibrationCheck expected = CalibrationCheck::Ok;
    // The reference checks in this order and expects the first that fails; old holds the
    // coefficient's value when it reads.
    if (!TrySensorNumber(input.oldCoefficient, old))
        expected = CalibrationCheck::NoCoefficient;
    else if (input.current == kNoValue)
        expected = CalibrationCheck::NoCurrent;
    else if (input.upper == kNoValue || input.lower == kNoValue)
        expected = CalibrationCheck::NoLimits;
    else if (input.upper == input.lower)
        expected = CalibrationCheck::EqualLimits;
    else if (input.sensorType == 0)
        expected = CalibrationCheck::SensorOff;
    else if (input.sensorType != 1 && input.sensorType != 2)
        expected = CalibrationCheck::NoType;
    if (expected != CalibrationCheck::Ok) {
        FUZZ_CHECK(result.check == expected);
        return;
    }
    // f is where the current lies between the limits. Type 1 gives 2·f·old and type 2 gives
    // (16f+4)/12·old. With old 1, lower 0, upper 10 and current 5, f is 0.5 and both give 1,
    // digits "1000".
    const double f = (input.current - input.lower) / (input.upper - input.lower);
    const double k = input.sensorType == 1 ? 2 * f * old : (16 * f + 4) / 12 * old;
    const std::optional<std::string> kDigits = CoefficientRef(k);
    // A k outside 0..10, or one that rounds to 10, must be OutOfRange. Otherwise both the digits
    // and the value must match exactly.
    FUZZ_CHECK(result.check == (kDigits ? CalibrationCheck::Ok : CalibrationCheck::OutOfRange));
    if (kDigits)
        FUZZ_CHECK(result.digits == *kDigits && result.value == k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    // Byte 0 modulo 6 picks the check, with 5 going to calibration. Each check reads its own
    // arguments from the bytes that follow.
    switch (in.Byte() % 6) {
    case 0:
        CheckStatusReply(in);
        break;
    case 1:
        CheckStatusRoundTrip(in);
        break;
    case 2:
        CheckKeyReply(in);
        break;
    case 3:
        CheckSensorAnswer(in);
        break;
    case 4:
        CheckSensorValues(in);
        break;
    default:
        CheckCalibration(in);
        break;
    }
    return 0;
}
