/*
 * Turns each received command line into one reply text for a simulated device and its sensor unit,
 * keeping every setting in a DeviceState. HandleLine checks the frame, answers the handshake and
 * drops lines that match an unanswered prefix. It then passes the bare text to HandleCommand,
 * which dispatches on the class letter at position 3 and the code letter at position 4; "!#" lines
 * go to HandleSensor and SensorCommand instead. Writers validate the whole argument before storing
 * anything, and DeviceOptions can make them refuse or replace command answers with a "Z" reply.
 * The clock is an offset from the host clock, so reading it needs no ticking state.
 */
#include "rzk-sim/device.h"

#include <algorithm>

#include "protocol/frame.h"

namespace rzk::sim {

namespace {

// Ends each phone line, block field and status line in replies, and is the last character of a
// sensor command.
constexpr char kCR = '\r';

// The only names ReadBlock and WriteBlock accept; a key present in blocks but missing here is
// still refused.
const char* const kBlockNames[] = {"ftp", "water", "brn", "options"};

bool IsDigits(std::string_view text)
{
    // True only for a non-empty run of ASCII digits, so an empty argument never passes as a
    // number.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the two characters at pos as a decimal number, e.g. "0930" at pos 2 gives 30; callers must
// already have checked that both are digits.
int TwoDigits(std::string_view text, std::size_t pos)
{
    return (text[pos] - '0') * 10 + (text[pos + 1] - '0');
}

std::string Pad2(int value)
{
    // Keeps the last two decimal digits and pads to two, so 7 gives "07" and a tm_year of 125
    // gives "25".
    std::string out = std::to_string(value % 100);
    return out.size() < 2 ? "0" + out : out;
}

bool IsKnownBlock(std::string_view name)
{
    return std::any_of(std::begin(kBlockNames), std::end(kBlockNames), [&](const char* n) { return name == n; });
}

// A sensor-unit value: a sign place ("0" or "-") and four characters of
// digits with at most one ".".
bool IsSensorValue(std::string_view v)
{
    if (v.size() != 5 || (v[0] != '0' && v[0] != '-'))
        return false;
    // Only the four characters after the sign are scanned: "-12.5" passes, while "01..2" fails on
    // its second point.
    int points = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (v[i] == '.')
            ++points;
        else if (v[i] < '0' || v[i] > '9')
            return false;
    }
    return points <= 1;
}

std::string Fixed(std::string text, std::size_t size, char fill)
{
    // Cuts or pads the text to exactly size characters so that fixed-width status fields keep
    // their width, e.g. "N5" with size 7 and '0' gives "N500000".
    text.resize(size, fill);
    return text;
}

std::string AnalogLayout(const AnalogChannel& ch)
{
    // The fields are joined without separators: type, unit, upper, lower, upper alarm, lower
    // alarm. At the default widths this is 1+2+4*5 = 23 characters, the same layout as the 'U'
    // argument after its channel digit.
    return std::string(1, ch.type) + ch.unit + ch.upper + ch.lower + ch.upperAlarm + ch.lowerAlarm;
}

}  // namespace

const char* const Device::kVersion = "RZK65 v3.05 MERAN";

DeviceState::DeviceState()
{
    // The second table record starts with "5000", so HasSensorUnit is true from construction and
    // the status reply carries the sensor line.
    phones = {"8912345678910", "8998765432101", "89031234567", "00000000000", "00000000000"};
    // A "Кордак 3М" with bus number 012 at 9600 baud and the МЕРАН sensor unit 000 at 9600 baud.
    table = "00122"
            "50002";
    blocks["ftp"] = "<enable>1\r<period>15\r<name>RZK65SIM\r<folder>\r<host>ftp.example.org\r<port>21\r"
                    "<profile>access_point=internet;username=;password=\r<user>rzk\r<pass>rzk65\r";
    blocks["water"] = "<type>bsn\r<mode>single\r<strag>3\r<sms>1,2\r<levels>50;00;100;400;00;450\r<rot>0\r";
    blocks["brn"] = "<enable>1\r<level>100;400\r<level>150;450\r<lowEmerg>50\r<hiEmerg>500\r<water_hammer>5\r"
                    "<sms>1;0\r<auto>1\r<channel>1\r<rot>0\r";
    blocks["options"] = "<mode>0\r<auto>111000\r<rzkNumber1>9161112233\r<rzkNumber2>9162223344\r"
                        "<towerNumber>9163334455\r<SmsNumber>0\r<CsdNumber>0\r<pressureType1>025\r"
                        "<pressureType2>040\r<analogChannel>1\r<lowLevels>50;50;50;0;0;0\r"
                        "<hiLevels>300;300;300;0;0;0\r<lowEmerg>20\r<hiEmerg>350\r<rotationEnable>1\r"
                        "<discreteActive>1100011\r<smsEnable>1\r";
    // Channels 1 and 2 get live settings and readings; channels 3 to 5 start with type '0' and
    // zero limits.
    analog[0] = {'2', "08", "010.0", "000.0", "009.0", "001.0", "N005.25"};
    analog[1] = {'1', "00", "016.0", "000.0", "015.0", "001.0", "N012.50"};
    for (std::size_t k = 2; k < analog.size(); ++k)
        analog[k] = {'0', "19", "000.0", "000.0", "000.0", "000.0", "o000.00"};
    calibration.fill("01.000");
    // The first three dispatcher numbers get command lists; numbers 4 and 5 start empty.
    allowedCommands = {"START;STOP;STATUS;MODE;SET", "START;STOP;STATUS", "STATUS", "", ""};
}

std::string UnknownReply(char cls)
{
    // Any class other than 'C' is answered as 'S', so even a malformed class letter yields
    // "$RZSZ".
    return std::string("$RZ") + (cls == 'C' ? 'C' : 'S') + "Z";
}

Device::Device(int clockOffsetMinutes)
{
    // The minutes are widened to long long before multiplying, so a large offset cannot overflow
    // int.
    state_.clockOffsetSeconds = 60LL * clockOffsetMinutes;
}

std::optional<Reply> Device::HandleLine(std::string_view line, const DeviceOptions& options, bool& handshake)
{
    // Cleared first so that the caller never sees a true left over from an earlier line.
    handshake = false;
    if (line.empty())
        return std::nullopt;
    // A line that fails the frame check gets "$RZSK" whatever its class, and before any option is
    // applied.
    if (!VerifyFrame(line))
        return Reply{"$RZSK", true};
    // Everything except the last two characters of the frame is the command text used for
    // dispatch.
    const std::string_view text = line.substr(0, line.size() - 2);
    // The handshake is answered unframed, with its own CR LF, and before the unanswered and
    // answerZ checks, so neither of them can suppress it.
    if (text == "DEDAV") {
        handshake = true;
        return Reply{"$DEDAV\r\n", false};
    }
    // Empty prefixes are skipped, because an empty prefix would match and silence every line.
    for (const auto& prefix : state_.unanswered)
        if (!prefix.empty() && text.substr(0, prefix.size()) == prefix)
            return std::nullopt;
    if (options.answerZ)
        return Reply{UnknownReply(text.size() > 3 ? text[3] : 'S'), true};
    return Reply{HandleCommand(text, options), true};
}

std::string Device::HandleCommand(std::string_view text, const DeviceOptions& options)
{
    // Sensor commands begin with "!#" and bypass the "!RZ" class and code parsing.
    if (text.substr(0, 2) == "!#")
        return HandleSensor(text);
    if (text.size() < 5 || text.substr(0, 3) != "!RZ")
        return UnknownReply('S');
    const char cls = text[3];
    const char code = text[4];
    const std::string_view args = text.substr(5);
    // Replies echo the class and code letters, e.g. "!RZSr" is answered "$RZSr0" with the default
    // mode.
    const std::string head = std::string("$RZ") + cls + code;
    if (cls == 'S') {
        switch (code) {
        case 'V':
            // Read commands take no arguments; any extra text breaks out of the switch to the "Z"
            // reply at the end.
            if (args.empty())
                return head + kVersion + '\0';
            break;
        case 'r':
            if (args.empty())
                return head + state_.mode;
            break;
        case 'R':
            // The mode must be exactly one digit; under refuseWrites the reply is "Z" and the
            // stored mode stays unchanged.
            if (args.size() == 1 && IsDigits(args)) {
                if (options.refuseWrites)
                    return UnknownReply(cls);
                state_.mode = args[0];
                return head + state_.mode;
            }
            break;
        case 'f':
            if (args.empty()) {
                std::string out = head;
                for (const auto& line : state_.phones)
                    out += line + kCR;
                return out;
            }
            break;
        case 'F':
            return WritePhone(args, options);
        case 'c':
            // The record count is the table length divided by 5, as two digits: the default ten
            // characters give "$RZSc02" followed by both records.
            if (args.empty())
                return head + Pad2(static_cast<int>(state_.table.size() / 5)) + state_.table;
            break;
        case 'C':
            return WriteTable(args, options);
        case 't':
            return SetClock(args, true, options);
        case 'T':
            if (args.empty())
                return StatusReply(cls, options);
            break;
        default:
            break;
        }
    } else if (cls == 'C') {
        switch (code) {
        case 'D':
            return SetClock(args, false, options);
        case 'T':
            if (args.empty())
                return StatusReply(cls, options);
            break;
        case 'f':
            return ReadBlock(args);
        case 'F':
            return WriteBlock(args, options);
        case 'r':
            if (args.empty())
                return head + state_.transferModes;
            break;
        case 'R':
            if (args.size() == 4 && IsDigits(args)) {
                // Under refuseWrites the transfer modes are answered "N", not "Z".
                if (options.refuseWrites)
                    return head + "N";
                state_.transferModes = std::string(args);
                return head + state_.transferModes;
            }
            break;
        case 'u':
        case 'U':
            return AllowedCommands(code, args, options);
        case 'W':
            // Both characters must be '0' or '1': the first selects keys[0] or keys[1] and the
            // second is stored, so "10" is echoed as "$RZCW10Y".
            if (args.size() == 2 && (args[0] == '0' || args[0] == '1') && (args[1] == '0' || args[1] == '1')) {
                state_.keys[args[0] - '0'] = args[1];
                return head + std::string(args) + "Y";
            }
            break;
        default:
            break;
        }
    }
    // Any unmatched class, code or argument shape ends here.
    return UnknownReply(cls);
}

std::tm Device::DeviceTime(const DeviceOptions& options) const
{
    const std::time_t host = options.hostClock ? options.hostClock() : std::time(nullptr);
    // The device time is always derived from the host time, so the device clock advances with the
    // host.
    const std::time_t t = host + static_cast<std::time_t>(state_.clockOffsetSeconds);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

std::string Device::StatusReply(char cls, const DeviceOptions& options) const
{
    const std::tm now = DeviceTime(options);
    std::string out = std::string("$RZ") + cls + "T";
    // The guard and power characters follow the header directly, then the time as HHMMSS, e.g.
    // 09:05:07 gives "090507".
    out += state_.guard;
    out += state_.power;
    out += Pad2(now.tm_hour) + Pad2(now.tm_min) + Pad2(now.tm_sec);
    out += kCR;
    if (HasSensorUnit()) {
        // Type 5 (МЕРАН), bus number 000, error letter, five analog fields,
        // three counter fields, then two characters per discrete input.
        std::string line = "5000";
        line += state_.sensorError;
        for (const auto& ch : state_.analog)
            line += Fixed(ch.reading, 7, '0');
        // The three counter fields are 21 zero characters in all, seven each.
        line += std::string(21, '0');
        for (std::size_t k = 0; k < 8; ++k) {
            // Only the first five positions can come from discreteInputs; positions past its
            // length read '0'.
            line += k < state_.discreteInputs.size() ? state_.discreteInputs[k] : '0';
            line += '0';
        }
        out += line + kCR;
    }
    out +=
        "D" + Pad2(now.tm_year) + Pad2(now.tm_mon + 1) + Pad2(now.tm_mday) + "," + Fixed(state_.signal, 2, '0') + kCR;
    return out;
}

std::string Device::SetClock(std::string_view digits, bool timeOnly, const DeviceOptions& options)
{
    const std::string reply = timeOnly ? "$RZSt" : "$RZCD";
    // 't' takes HHMMSS and 'D' takes YYMMDDHHMMSS; any other length or a non-digit is refused in
    // the command's own class.
    if (digits.size() != (timeOnly ? 6u : 12u) || !IsDigits(digits))
        return UnknownReply(timeOnly ? 'S' : 'C');
    // Starts from the current device time, so a time-only set keeps the device's date.
    std::tm want = DeviceTime(options);
    std::size_t p = 0;
    if (!timeOnly) {
        // Two-digit years map into 2000-2099: "25" becomes tm_year 125.
        want.tm_year = 100 + TwoDigits(digits, 0);
        want.tm_mon = TwoDigits(digits, 2) - 1;
        want.tm_mday = TwoDigits(digits, 4);
        p = 6;
    }
    want.tm_hour = TwoDigits(digits, p);
    want.tm_min = TwoDigits(digits, p + 2);
    want.tm_sec = TwoDigits(digits, p + 4);
    want.tm_isdst = -1;
    // mktime works on a copy so that the requested fields remain for comparison; for example, 31
    // April normalises to 1 May, its tm_mday differs, and the text is refused.
    std::tm check = want;
    const std::time_t t = std::mktime(&check);
    // mktime normalises out-of-range fields (month 13, 25 o'clock): such a
    // text is not a clock setting.
    if (t == static_cast<std::time_t>(-1) || check.tm_mday != want.tm_mday || check.tm_mon != want.tm_mon ||
        check.tm_hour != want.tm_hour || check.tm_min != want.tm_min || want.tm_sec > 59)
        return UnknownReply(timeOnly ? 'S' : 'C');
    const std::time_t host = options.hostClock ? options.hostClock() : std::time(nullptr);
    // The offset is the wanted time minus the host time now: setting 12:00:00 while the host reads
    // 11:58:00 stores 120 seconds.
    state_.clockOffsetSeconds = static_cast<long long>(t) - static_cast<long long>(host);
    state_.clockSet = true;
    return reply;
}

std::string Device::ReadBlock(std::string_view args) const
{
    // The argument must be a single tag "<name>" with at least one character inside, so "<>" is
    // refused.
    if (args.size() < 3 || args.front() != '<' || args.back() != '>')
        return UnknownReply('C');
    const std::string name(args.substr(1, args.size() - 2));
    const auto it = state_.blocks.find(name);
    // A name must be listed in kBlockNames and also present in blocks.
    if (!IsKnownBlock(name) || it == state_.blocks.end())
        return UnknownReply('C');
    return "$RZCf<" + name + ">" + it->second + "</" + name + ">";
}

std::string Device::AllowedCommands(char code, std::string_view args, const DeviceOptions& options)
{
    // The number, then (for a write) the list: printable text on one line.
    if (args.empty() || args[0] < '1' || args[0] > '5')
        return UnknownReply('C');
    const std::string_view list = args.substr(1);
    // A read must carry only the number digit.
    if (code == 'u' && !list.empty())
        return UnknownReply('C');
    // Any control character, CR included, rejects the list, which keeps the stored text on one
    // line.
    if (std::any_of(list.begin(), list.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return UnknownReply('C');
    std::string& stored = state_.allowedCommands[static_cast<std::size_t>(args[0] - '1')];
    // Both codes answer with the slot's current text, so a write echoes what it stored:
    // "!RZCU3STATUS" is answered "$RZCU3STATUS".
    if (code == 'U') {
        if (options.refuseWrites)
            return UnknownReply('C');
        stored = std::string(list);
    }
    return std::string("$RZC") + code + args[0] + stored;
}

std::string Device::WriteBlock(std::string_view args, const DeviceOptions& options)
{
    // The first '>' closes the opening tag, so the name cannot contain '>'.
    const auto close = args.find('>');
    if (args.empty() || args.front() != '<' || close == std::string_view::npos)
        return UnknownReply('C');
    const std::string name(args.substr(1, close - 1));
    const std::string endTag = "</" + name + ">";
    // The text must end with the matching closing tag and have room for it after the opening tag,
    // so "<brn>1</brn>" stores body "1" and "<ftp></ftp>" stores an empty body.
    if (!IsKnownBlock(name) || args.size() < close + 1 + endTag.size() ||
        args.substr(args.size() - endTag.size()) != endTag)
        return UnknownReply('C');
    // A refused write is answered before anything is stored.
    if (options.refuseWrites)
        return "$RZCFN";
    const std::string body(args.substr(close + 1, args.size() - endTag.size() - close - 1));
    state_.blocks[name] = body;
    if (options.bareWriteAnswers)
        return "$RZCFY";
    return "$RZCF<" + name + ">" + body + endTag;
}

std::string Device::WritePhone(std::string_view args, const DeviceOptions& options)
{
    if (args.size() < 2 || args[0] < '1' || args[0] > '5')
        return UnknownReply('S');
    // Slot digits '1' to '5' index phones 0 to 4; slots 0 and 1 need 13 digits, the others 11.
    const std::size_t slot = static_cast<std::size_t>(args[0] - '1');
    const std::string_view line = args.substr(1);
    // Numbers 1 and 2 carry their voice and alarm rights, 3 to 5 do not.
    if (line.size() != (slot < 2 ? 13u : 11u) || !IsDigits(line) || (line[0] != '8' && line[0] != '0'))
        return UnknownReply('S');
    if (options.refuseWrites)
        return UnknownReply('S');
    state_.phones[slot] = std::string(line);
    // The reply echoes the slot digit and the number exactly as received.
    return "$RZSF" + std::string(args);
}

std::string Device::WriteTable(std::string_view args, const DeviceOptions& options)
{
    if (args.size() < 2 || !IsDigits(args.substr(0, 2)))
        return UnknownReply('S');
    // The count, at most 32, must match the record text exactly: "01" needs five digits after it,
    // and "00" needs none and empties the table.
    const int count = TwoDigits(args, 0);
    const std::string_view records = args.substr(2);
    if (count > 32 || records.size() != static_cast<std::size_t>(count) * 5 || (count > 0 && !IsDigits(records)))
        return UnknownReply('S');
    if (options.refuseWrites)
        return UnknownReply('S');
    state_.table = std::string(records);
    return "$RZSC" + std::string(args.substr(0, 2));
}

bool Device::HasSensorUnit() const
{
    // Only whole five-character records are scanned; a trailing partial record is ignored.
    for (std::size_t i = 0; i + 5 <= state_.table.size(); i += 5)
        if (state_.table.compare(i, 4, "5000") == 0)
            return true;
    return false;
}

std::string Device::HandleSensor(std::string_view text)
{
    // "!" + inner + inner checksum + CR.
    if (text.size() < 5 || text.back() != kCR)
        return UnknownReply('S');
    // inner runs from after '!' up to the two checksum characters that precede the CR.
    const std::string_view inner = text.substr(1, text.size() - 4);
    // A checksum mismatch gets the same "$RZSK" answer as a bad frame.
    if (text.substr(text.size() - 3, 2) != HexByte(Checksum(inner)))
        return "$RZSK";
    return SensorCommand(inner);
}

std::string Device::SensorCommand(std::string_view inner)
{
    // At least "#MRN", a three-digit address and a command letter are needed.
    if (inner.size() < 8 || inner.substr(0, 4) != "#MRN")
        return "$~Z";
    // Only address 000 answers, and only while a table record marks the unit.
    if (inner.substr(4, 3) != "000" || !HasSensorUnit())
        return "$~N";
    // Error letters 'B' and 'S' replace every reply; any other letter shows only in the status
    // line.
    if (state_.sensorError == 'B' || state_.sensorError == 'S')
        return std::string("$~") + state_.sensorError;
    const char letter = inner[7];
    const std::string_view args = inner.substr(8);
    const std::string head = std::string("$~000") + letter;
    const char ch = args.empty() ? '\0' : args[0];
    const bool analog = ch >= '1' && ch <= '5';
    // Non-channel arguments bind channel to analog[0] only so that the reference is valid; each
    // use of it below is guarded by analog.
    auto& channel = state_.analog[analog ? static_cast<std::size_t>(ch - '1') : 0];
    switch (letter) {
    case 'u':
        if (args.size() == 1 && analog)
            return head + ch + AnalogLayout(channel);
        if (args == "9")
            return head + ch + state_.discreteSense;
        break;
    case 'U':
        // Layout: channel digit, type, two-digit unit, then four five-character values; type and
        // unit must all be digits.
        if (args.size() == 24 && analog && IsDigits(args.substr(1, 3))) {
            std::array<std::string_view, 4> values{args.substr(4, 5), args.substr(9, 5), args.substr(14, 5),
                                                   args.substr(19, 5)};
            // All four values are checked before any field changes, so a bad value leaves the
            // channel as it was.
            if (!std::all_of(values.begin(), values.end(), IsSensorValue))
                break;
            channel.type = args[1];
            channel.unit = std::string(args.substr(2, 2));
            channel.upper = std::string(values[0]);
            channel.lower = std::string(values[1]);
            channel.upperAlarm = std::string(values[2]);
            channel.lowerAlarm = std::string(values[3]);
            return head + ch + AnalogLayout(channel);
        }
        // '9' followed by eight digits replaces discreteSense and is echoed back.
        if (args.size() == 9 && ch == '9' && IsDigits(args)) {
            state_.discreteSense = std::string(args.substr(1));
            return head + ch + state_.discreteSense;
        }
        break;
    case 'd':
        if (args.size() == 1 && analog)
            return head + ch + state_.calibration[static_cast<std::size_t>(ch - '1')];
        break;
    case 'D':
        // The coefficient as the unit stores it: "0", a digit, ".", three digits.
        if (args.size() == 7 && analog && args[1] == '0' && args[3] == '.' && IsDigits(args.substr(2, 1)) &&
            IsDigits(args.substr(4))) {
            // The text is stored without its channel digit: "102.500" puts "02.500" into
            // calibration[0] and is answered "$~000D102.500".
            state_.calibration[static_cast<std::size_t>(ch - '1')] = std::string(args.substr(1));
            return head + std::string(args);
        }
        break;
    default:
        break;
    }
    // Unknown letters and every unmatched argument shape get "$~Z".
    return "$~Z";
}

}  // namespace rzk::sim
