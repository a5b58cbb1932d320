/*
 * Turns the device's live "T" status reply and "W" output-key reply into lamp states, a clock
 * text, a signal level and the sensor unit's readings, and builds the key command.
 * ParseStatusReply reads guard and power at fixed body positions. It then walks the CR-ended
 * device lines from position 15, handing the bus-000 sensor line to ParseSensorUnitStatus and the
 * "D" line to ParseDateLine. ParseSensorUnitStatus cuts its line into five analog fields for
 * ParseAnalogField and reads the discrete inputs. Anything that did not arrive keeps its default
 * (Unchanged, absent or kNoValue).
 */
#include "protocol/status_reply.h"

#include <algorithm>
#include <charconv>

#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/frame.h"

namespace rzk {

namespace {

constexpr char kCR = '\r';
// Used 0-based as kTailStart - 1, so the device lines are read from body index 14 onwards.
constexpr long long kTailStart = 15;   // the first device line of a "T" reply
constexpr long long kAnalogStart = 6;  // the sensor line's first analog field
constexpr long long kAnalogFieldSize = 7;
// Input k (0-4) sits at 62 + 2k, which gives positions 62, 64, 66, 68 and 70.
constexpr long long kInputsStart = 62;  // two characters per discrete input
constexpr int kSignalMax = 31;
constexpr int kSignalUnknown = 99;

// Only one trailing CR is removed, so the fixed positions and the last field read the line's own
// characters.
std::string_view WithoutCR(std::string_view line)
{
    if (!line.empty() && line.back() == kCR)
        line.remove_suffix(1);
    return line;
}

// A decimal number with "." as the point, nothing else around it. Only
// digits, "-" and "." can make one: the number reading would also take
// "nan(...)" and "inf", which no device sends as a value.
double Number(std::string_view text)
{
    for (const char c : text)
        if ((c < '0' || c > '9') && c != '-' && c != '.')
            return kNoValue;
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    // Trailing characters after a readable number are rejected: "12-3" reads 12, stops at "-", so
    // ptr differs from end and the result is kNoValue; "-" alone fails outright.
    if (text.empty() || ec != std::errc() || ptr != end)
        return kNoValue;
    return value;
}

const char* ErrorText(char letter)
{
    // Any other letter, '\0' included, gives nullptr, and the line is then read as data.
    switch (letter) {
    case 'S':
        return "Ошибка связи";
    case 'B':
        return "Заблокирован";
    case 'C':
        return "Неверный код команды";
    case 'K':
        return "Неверный код канала";
    default:
        return nullptr;
    }
}

Lamp GuardLamp(char c)
{
    // '\0' for a body too short to reach position 6 falls to Unchanged, so the window keeps its
    // lamp.
    switch (c) {
    case '0':
    case '2':
        return Lamp::Green;
    case '1':
    case '3':
        return Lamp::Red;
    default:
        return Lamp::Unchanged;
    }
}

// The date comes from the "D" line (YY at 2-3, MM at 4-5, DD at 6-7) and is shown as DD.MM.YY. The
// time comes from body positions 8-13, not from this line.
void ParseDateLine(std::string_view line, std::string_view body, StatusReply& out)
{
    line = WithoutCR(line);
    const std::string year = SubStr(line, 2, 2), month = SubStr(line, 4, 2), day = SubStr(line, 6, 2);
    if (year.size() == 2 && month.size() == 2 && day.size() == 2) {
        const std::string time = SubStr(body, 8, 2) + ":" + SubStr(body, 10, 2) + ":" + SubStr(body, 12, 2);
        out.clock = day + "." + month + "." + year + " " + time;
    }
    // Signal level at line positions 9-10: "45" clamps to 31, "99" and "x1" give 0, and a negative
    // number clamps to 0.
    const std::string level = SubStr(line, 9, 2);
    if (level.empty())
        return;
    int value = 0;
    if (!TryStrToInt(level, value) || value == kSignalUnknown)
        value = 0;
    out.signal = std::clamp(value, 0, kSignalMax);
}

}  // namespace

AnalogReading ParseAnalogField(std::string_view field)
{
    AnalogReading out;
    if (field.size() != static_cast<std::size_t>(kAnalogFieldSize))
        return out;  // cut short: nothing of it is shown
    // Position 2 is the sign place: "0" means plus and is dropped, so "N012.34" gives "12.34",
    // while "N-12.34" keeps the sign and gives "-12.34".
    const std::string number = CharAt(field, 2) == '0' ? SubStr(field, 3, 5) : SubStr(field, 2, 6);
    // The letters E, e and o set only a state, so the value stays empty and current stays
    // kNoValue; an unknown letter leaves both texts empty.
    switch (field.front()) {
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
    out.current = Number(out.value);
    return out;
}

SensorUnitStatus ParseSensorUnitStatus(std::string_view line)
{
    line = WithoutCR(line);
    SensorUnitStatus out;
    // An error letter at position 5 replaces every reading; the analog fields and inputs are not
    // read.
    if (const char* error = ErrorText(CharAt(line, 5))) {
        out.error = error;
        return out;  // every current value stays unknown
    }
    for (std::size_t k = 0; k < out.analog.size(); ++k) {
        // The fields start at 6, 13, 20, 27 and 34. A line that ends inside a field yields fewer
        // than seven characters, which ParseAnalogField leaves empty.
        const long long pos = kAnalogStart + kAnalogFieldSize * static_cast<long long>(k);
        out.analog[k] = ParseAnalogField(SubStr(line, pos, kAnalogFieldSize));
    }
    for (std::size_t k = 0; k < out.inputs.size(); ++k) {
        const char c = CharAt(line, kInputsStart + 2 * static_cast<long long>(k));
        if (c != '\0')
            out.inputs[k] = c == '0' || c == '2';
    }
    return out;
}

StatusReply ParseStatusReply(std::string_view frame)
{
    const std::string_view body = Body(frame);
    StatusReply out;
    // Guard at body position 6, power at 7; power's '\0' check keeps it Unchanged when the body is
    // shorter.
    out.guard = GuardLamp(CharAt(body, 6));
    if (const char power = CharAt(body, 7); power != '\0')
        out.power = power == '0' ? Lamp::Green : Lamp::Red;

    // A body of exactly 14 characters gives an empty tail; a shorter one would put the substr
    // start past the end, so it gets no tail at all.
    std::string_view tail = kTailStart <= static_cast<long long>(body.size()) + 1
                                ? body.substr(static_cast<std::size_t>(kTailStart - 1))
                                : std::string_view();
    // Whole lines only: a rest without CR did not arrive complete.
    for (std::size_t cr = tail.find(kCR); cr != std::string_view::npos; cr = tail.find(kCR)) {
        // The line keeps its CR; the parsers strip it with WithoutCR.
        const std::string_view line = tail.substr(0, cr + 1);
        tail.remove_prefix(cr + 1);
        // The sensor unit's line is recognised by "5" at position 1 and bus number "000" at 2-4. A
        // later matching line overwrites an earlier one.
        if (CharAt(line, 1) == '5' && SubStr(line, 2, 3) == "000")
            out.sensor = ParseSensorUnitStatus(line);
        else if (CharAt(line, 1) == 'D')
            ParseDateLine(line, body, out);
    }
    return out;
}

std::optional<KeyReply> ParseKeyReply(std::string_view frame)
{
    const std::string_view body = Body(frame);
    KeyReply out;
    // Body position 6 names the key: '0' is key 1 and '1' is key 2; any other character, including
    // a missing one, gives no reply.
    switch (CharAt(body, 6)) {
    case '0':
        out.key = 1;
        break;
    case '1':
        out.key = 2;
        break;
    default:
        return std::nullopt;
    }
    if (const char state = CharAt(body, 7); state != '\0')
        out.lamp = state == '0' ? Lamp::Red : Lamp::Green;
    if (const char result = CharAt(body, 8); result != '\0')
        out.done = result == 'Y';
    return out;
}

std::string KeyCommand(int key, bool on)
{
    // Any key other than 2 sends "0", that is key 1; key 2 switched on gives "!RZCW11".
    return std::string("!RZCW") + (key == 2 ? '1' : '0') + (on ? '1' : '0');
}

}  // namespace rzk
