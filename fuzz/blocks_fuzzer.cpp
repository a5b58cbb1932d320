// The settings blocks: the tagged-block helpers (tagged_block.h) and the four
// blocks built on them, "ftp" with the transfer modes (ftp_block.h), "water"
// (water_block.h), "brn" (drainage_block.h) and "options"
// (options_block.h). Each parser against a reference written from its
// header, and each block's write read back by its parse: parse(build(x)) == x
// for the texts the build takes (values without line ends or "<", levels
// that are whole numbers).
//
// Input: byte 0 picks the helper or block, the rest are its frame and
// arguments.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "protocol/bytes.h"
#include "protocol/convert.h"
#include "protocol/drainage_block.h"
#include "protocol/ftp_block.h"
#include "protocol/options_block.h"
#include "protocol/tagged_block.h"
#include "protocol/water_block.h"

namespace {

using namespace rzk;
using fuzz::Reader;
using fuzz::Show;

// ---- References -------------------------------------------------------------

std::optional<std::string> TagValueRef(std::string_view text, std::string_view field)
{
    // Only the first "<field>" in the text counts. The value runs from just after the tag to the
    // next CR, or to the end of the text when no CR follows, so an unterminated last field still
    // yields its tail. For example, "<a>12\r<a>34\r" with field "a" gives "12". A text without the
    // tag gives no value at all, which is not the same as an empty value.
    const std::string tag = "<" + std::string(field) + ">";
    const auto at = text.find(tag);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = text.substr(at + tag.size());
    return std::string(rest.substr(0, rest.find('\r')));
}

// A value as a block write can carry it whole: no line end, no "<".
std::string Clean(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '<'; });
    return text;
}

// Left-pads with zeros to at least three characters; a longer string comes back unchanged. For
// example, "7" becomes "007" and "1234" stays "1234".
std::string Pad3(std::string digits)
{
    while (digits.size() < 3)
        digits.insert(0, "0");
    return digits;
}

// A level as it comes back after LevelToWire and LevelFromWire.
std::string LevelRoundTrip(std::string_view level)
{
    // Parses the level and prints it back as an integer, then pads it. For example, "5" comes back
    // as "005".
    return Pad3(std::to_string(StrToInt(level)));
}

// Drops the last character, which is the trailing "0" that LevelToWire appends, and pads what
// remains to three digits. When nothing remains, the result stays empty. For example, "1230" gives
// "123", "50" gives "005", and a lone "7" gives "".
std::string LevelFromWireRef(std::string_view value)
{
    if (value.empty())
        return {};
    const std::string digits(value.substr(0, value.size() - 1));
    return digits.empty() ? digits : Pad3(digits);
}

// Accepts exactly what TryStrToInt accepts. The checks use it to predict when LevelToWire,
// LevelRowToWire and WaterWriteCommand must throw EConvertError.
bool IsWholeNumber(std::string_view text)
{
    int value = 0;
    return TryStrToInt(text, value);
}

// A field name of letters and digits (tags are matched whole).
std::string FieldName(Reader& in)
{
    // The first byte sets the length, from 1 to 8. Each later byte picks one of the 63 usable
    // characters; sizeof also counts the terminating NUL, hence the "- 1".
    static const char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::string name;
    for (std::size_t n = 1 + in.Byte() % 8; n > 0; --n)
        name += chars[in.Byte() % (sizeof chars - 1)];
    return name;
}

// ---- Tagged-block helpers -----------------------------------------------------

void CheckTagHelpers(Reader& in)
{
    // The order of the Reader calls below decides which input bytes feed which check, so
    // reordering them changes what every stored input exercises.
    const std::string text = in.Text(120);
    const std::string field = in.Text(10);

    const auto at = text.find("<" + field + ">");
    // FindTag is checked as a 1-based position, with 0 meaning not found. For example, "x<a>" with
    // field "a" gives 2.
    FUZZ_CHECK(FindTag(text, field) == (at == std::string::npos ? 0 : static_cast<long long>(at) + 1));
    FUZZ_CHECK(TagValue(text, field) == TagValueRef(text, field));

    long long start = in.Int<long long>();
    // Narrowing to a signed char makes small starts, zero and negatives common, so the clamping
    // edges are actually reached.
    if (in.Bool())
        start = static_cast<signed char>(start);
    // The start is 1-based and clamped. Anything below 1 reads from the beginning, anything past
    // the end reads nothing, and otherwise reading begins at start - 1. For example, start 3 on
    // "abc\rd" reads "c".
    const std::size_t from = start < 1 ? 0 : start > static_cast<long long>(text.size()) ? text.size() : start - 1;
    const std::string rest = text.substr(from);
    FUZZ_CHECK(ExtractTagValue(text, start) == rest.substr(0, rest.find('\r')));

    // Repeated tags: each take gives the next occurrence and consumes it.
    std::string consumed = text;
    // Each take must shrink the text, so the loop ends on its own; the cap of 64 only bounds the
    // work.
    for (int n = 0; n < 64; ++n) {
        const std::string before = consumed;
        const std::optional<std::string> value = TakeTagValue(consumed, field);
        FUZZ_CHECK(value == TagValueRef(before, field));
        if (!value) {
            FUZZ_CHECK(consumed == before);
            break;
        }
        // The end is the tag's position, plus the tag (field and its two brackets), plus the
        // value, plus its CR. Everything before the tag is consumed too. For example, "ab<f>1\rcd"
        // gives end 7 and leaves "cd". A value that ran to the end of the text has no CR, so the
        // end lands past the size and nothing should remain.
        const std::size_t end = before.find("<" + field + ">") + field.size() + 2 + value->size() + 1;
        FUZZ_CHECK(consumed == (end < before.size() ? before.substr(end) : std::string()));
        FUZZ_CHECK(consumed.size() < before.size());
    }

    // Lists: "0" without ";", never a ";" in an element, and the elements of
    // a list whose first element is not empty.
    const std::string list = in.Text(40);
    // A signed n also covers zero and negative indexes.
    const int n = static_cast<signed char>(in.Byte());
    const std::string element = ListElement(list, n);
    FUZZ_CHECK(element.find(';') == std::string::npos);
    if (list.find(';') == std::string::npos) {
        FUZZ_CHECK(element == "0");
    } else if (list.front() != ';') {
        std::vector<std::string> parts;
        std::size_t start2 = 0;
        for (std::size_t semi = list.find(';'); semi != std::string::npos; semi = list.find(';', start2)) {
            parts.push_back(list.substr(start2, semi - start2));
            start2 = semi + 1;
        }
        parts.push_back(list.substr(start2));
        // An index outside 1 to the element count takes the last element. For example, "a;b;c"
        // with n 5 or n -1 gives "c".
        const std::size_t k = n >= 1 && static_cast<std::size_t>(n) <= parts.size() ? n : parts.size();
        FUZZ_CHECK_MSG(element == parts[k - 1], Show(list) + " " + std::to_string(n));
    }

    // Levels.
    const std::string digits = in.Text(12);
    if (IsWholeNumber(digits)) {
        // LevelToWire appends "0" to the integer. For example, "12" becomes "120", and
        // LevelFromWire turns that back into "012", which is LevelRoundTrip("12").
        const std::string wire = LevelToWire(digits);
        FUZZ_CHECK(wire == std::to_string(StrToInt(digits)) + "0");
        FUZZ_CHECK(LevelFromWire(wire) == LevelRoundTrip(digits));
    } else {
        bool raised = false;
        try {
            LevelToWire(digits);
        } catch (const EConvertError&) {
            raised = true;
        }
        FUZZ_CHECK(raised);
    }
    // Reading from the wire is checked for every input, numeric or not.
    FUZZ_CHECK(LevelFromWire(digits) == LevelFromWireRef(digits));

    const int position = static_cast<signed char>(in.Byte());
    for (const LevelColumn column : {LevelColumn::Well, LevelColumn::Drainage}) {
        const std::string mask = LevelEditMask(position, column);
        // Only position 4 depends on the column. Any position other than 1 to 4, including zero
        // and negatives, expects "9999;0;*".
        const char* expected = position == 1   ? ",999;0;*"
                               : position == 2 ? "9,99;0;*"
                               : position == 3 ? "99,9;0;*"
                               : position == 4 ? (column == LevelColumn::Well ? "9999,;0;*" : "999,;0;*")
                                               : "9999;0;*";
        FUZZ_CHECK(mask == expected);
    }

    const std::string upper = in.Text(7);
    // The point is looked for only in the part SubStr(upper, 2, 4) returns, and it is reported
    // 1-based within that part, or 0 when absent.
    const auto point = SubStr(upper, 2, 4).find('.');
    FUZZ_CHECK(DecimalPointOf(upper) == (point == std::string::npos ? 0 : static_cast<int>(point) + 1));

    const int window = static_cast<signed char>(in.Byte());
    // Windows 1 to 4 map to a block name that maps back to the same window and reads as
    // "!RZCf<name>". Every other window gives an empty name.
    const std::string_view name = BlockName(window);
    if (window >= 1 && window <= 4)
        FUZZ_CHECK(BlockWindow(name) == window && BlockReadRequest(name) == "!RZCf<" + std::string(name) + ">");
    else
        FUZZ_CHECK(name.empty());
    // BlockWindow returns -1 for an unknown name, and any name it knows must round-trip through
    // BlockName.
    const int known = BlockWindow(field);
    FUZZ_CHECK(known == -1 || BlockName(known) == field);
}

void CheckBlockWriter(Reader& in)
{
    // The block is either a known block name from kBlocks or a random name, so both kinds are
    // framed.
    std::string block = in.Bool() ? std::string(kBlocks[in.Byte() % kBlocks.size()].name) : FieldName(in);
    // The block gets between zero and nine fields.
    std::vector<std::pair<std::string, std::string>> fields(in.Byte() % 10);
    std::string expected = "!RZCF<" + block + ">";
    for (auto& [name, value] : fields) {
        name = FieldName(in);
        value = in.Text(24);
        std::string kept = value;
        // The writer keeps "<" but drops CR and LF from values. The read-back below is what
        // excludes "<".
        std::erase_if(kept, [](char c) { return c == '\r' || c == '\n'; });
        expected += "<" + name + ">" + kept + "\r";
    }
    expected += "</" + block + ">";
    const std::string text = BuildBlockWrite(block, fields);
    FUZZ_CHECK(text == expected);

    // Read back in write order, each field finds its own value; the first
    // occurrence of a name is its first field.
    bool clean = true;
    // Read-back is skipped when a value holds "<" or a field shares the block's name. The header
    // "!RZCF<block>" would otherwise match that field's tag first, and a "<" in a value could
    // start a false tag.
    for (const auto& field : fields)
        clean = clean && field.second.find('<') == std::string::npos && field.first != block;
    if (!clean)
        return;
    std::string rest = text;
    // Taking in write order means an earlier field with the same name is already consumed, so each
    // duplicate finds its own value.
    for (const auto& [name, value] : fields) {
        const std::optional<std::string> taken = TakeTagValue(rest, name);
        FUZZ_CHECK_MSG(taken && *taken == Clean(value), Show(text) + " " + name);
        const std::optional<std::string> first = TagValue(text, name);
        for (const auto& [name2, value2] : fields)
            if (name2 == name) {
                FUZZ_CHECK(first == Clean(value2));
                break;
            }
    }
    // With no fields, nothing was taken and rest is still the whole text, hence the guard.
    if (!fields.empty())
        FUZZ_CHECK(rest == "</" + block + ">");
}

// ---- Blocks -------------------------------------------------------------------

std::optional<int> PumpCountRef(const WaterTexts& t)
{
    // A level that is not a whole number gives no answer, which makes the whole count unknown.
    const auto nonZero = [](const std::string& level) -> std::optional<bool> {
        int v = 0;
        if (!TryStrToInt(level, v))
            return std::nullopt;
        return v != 0;
    };
    // The first level decides unless it parses to zero. In that case the second level decides, and
    // a failed parse there also gives no answer.
    const auto either = [&](WaterLevel a, WaterLevel b) -> std::optional<bool> {
        const auto first = nonZero(t.levels[a]);
        if (!first || *first)
            return first;
        return nonZero(t.levels[b]);
    };
    // Pump 2 is judged first. If both its levels are zero, the count is 0. Otherwise pump 1's
    // levels give 1 or 0. For example, pump 2 levels "0" and "5" with a pump 1 lower level of "3"
    // give 1.
    const auto pump2 = either(kPump2Lower, kPump2Upper);
    if (!pump2 || !*pump2)
        return pump2 ? std::optional<int>(0) : std::nullopt;
    const auto pump1 = either(kPump1Lower, kPump1Upper);
    if (!pump1)
        return std::nullopt;
    return *pump1 ? 1 : 0;
}

void CheckWater(Reader& in)
{
    const std::string frame = in.Text(600);
    const BlockReply<WaterTexts> reply = ParseWaterReply(frame);
    const WaterTexts& t = reply.texts;

    WaterTexts ref;
    bool any = false;
    // Every reference field is its first tag in the frame. "any" records whether at least one of
    // them was present.
    const auto get = [&](const char* field) {
        auto v = TagValueRef(frame, field);
        any = any || v.has_value();
        return v;
    };
    ref.type = get("type").value_or("");
    ref.mode = get("mode").value_or("");
    ref.strag = get("strag").value_or("");
    // "sms" is split only when it is exactly three characters, taking the first and third. For
    // example, "1;2" gives "1" and "2".
    if (const auto sms = get("sms"); sms && sms->size() == 3) {
        ref.sms1 = sms->substr(0, 1);
        ref.sms2 = sms->substr(2, 1);
    }
    if (const auto levels = get("levels")) {
        // While the rest holds ";": a leading ";" dropped, then up to the next ";".
        std::string rest = *levels;
        std::size_t next = 0;
        // A value with no ";" at all sets no level. For example, "120;340" fills level 0 with
        // "012", then drops the leading ";" from ";340" and fills level 1 with "034".
        while (rest.find(';') != std::string::npos && next < ref.levels.size()) {
            if (rest.front() == ';')
                rest.erase(0, 1);
            const std::size_t semi = rest.find(';');
            ref.levels[next++] = LevelFromWireRef(rest.substr(0, semi));
            rest = semi == std::string::npos ? std::string() : rest.substr(semi);
        }
    }
    ref.rot = get("rot").value_or("");
    FUZZ_CHECK_MSG(t == ref, Show(frame));
    FUZZ_CHECK(reply.anyField == any);
    FUZZ_CHECK(PumpCount(t) == PumpCountRef(t));

    // Written and read back.
    WaterTexts w = t;
    for (std::string* text : {&w.type, &w.mode, &w.strag, &w.sms1, &w.sms2, &w.rot})
        *text = Clean(*text);
    if (in.Bool()) {
        for (std::string& level : w.levels)
            level = std::to_string(in.Byte() % 10) + std::to_string(in.Byte() % 100);
    }
    bool numbers = true;
    for (const std::string& level : w.levels)
        numbers = numbers && IsWholeNumber(level);
    std::string command;
    // The write must throw EConvertError exactly when some level is not a whole number.
    try {
        command = WaterWriteCommand(w);
        FUZZ_CHECK(numbers);
    } catch (const EConvertError&) {
        FUZZ_CHECK(!numbers);
        return;
    }
    FUZZ_CHECK(command.starts_with("!RZCF<water><type>") && command.ends_with("\r</water>"));
    const BlockReply<WaterTexts> back = ParseWaterReply(command);
    WaterTexts expected = w;
    // Both SMS values read back empty unless each one is a single character.
    if (w.sms1.size() != 1 || w.sms2.size() != 1)
        expected.sms1 = expected.sms2 = "";
    for (std::string& level : expected.levels)
        level = LevelRoundTrip(level);
    FUZZ_CHECK_MSG(back.anyField && back.texts == expected, Show(command));
}

// Unlike TagValueRef, this scans forward. Each field is searched only after the previous match's
// CR, so field order matters, and repeated "<level>" tags fill successive rows until the first one
// missing. A field not found leaves the position unchanged. A match with no CR empties the rest,
// so no later field can be found.
DrainageTexts DrainageRef(std::string_view frame, bool& any)
{
    DrainageTexts t;
    std::string rest(frame);
    const auto take = [&](const char* field, std::string& text) {
        const std::string tag = "<" + std::string(field) + ">";
        const auto at = rest.find(tag);
        if (at == std::string::npos)
            return false;
        const std::size_t start = at + tag.size();
        const std::size_t cr = rest.find('\r', start);
        text = rest.substr(start, cr == std::string::npos ? std::string::npos : cr - start);
        rest = cr == std::string::npos ? std::string() : rest.substr(cr + 1);
        any = true;
        return true;
    };
    take("enable", t.enable);
    for (auto& row : t.levels)
        if (!take("level", row))
            break;
    take("lowEmerg", t.lowEmerg);
    take("hiEmerg", t.hiEmerg);
    take("water_hammer", t.waterHammer);
    take("sms", t.sms);
    take("auto", t.autoUnits);
    take("channel", t.channel);
    take("rot", t.rot);
    return t;
}

void CheckDrainage(Reader& in)
{
    const std::string frame = in.Text(600);
    const BlockReply<DrainageTexts> reply = ParseDrainageReply(frame);
    bool any = false;
    FUZZ_CHECK_MSG(reply.texts == DrainageRef(frame, any), Show(frame));
    FUZZ_CHECK(reply.anyField == any);
    const DrainageTexts& t = reply.texts;

    // Recipients: whole numbers around the first ";".
    const auto semi = t.sms.find(';');
    int a = 0;
    int b = 0;
    const bool both =
        semi != std::string::npos && TryStrToInt(t.sms.substr(0, semi), a) && TryStrToInt(t.sms.substr(semi + 1), b);
    const auto recipients = SmsRecipients(t);
    FUZZ_CHECK(recipients.has_value() == both && (!both || *recipients == std::pair(a, b)));

    // Rows.
    for (const std::string& row : t.levels) {
        // A row parses only if it holds a ";", and each half goes through LevelFromWireRef. For
        // example, "100;250" gives "010" and "025".
        const auto levels = LevelRowFromWire(row);
        const auto rowSemi = row.find(';');
        FUZZ_CHECK(levels.has_value() == (rowSemi != std::string::npos));
        if (levels)
            FUZZ_CHECK(*levels ==
                       std::pair(LevelFromWireRef(row.substr(0, rowSemi)), LevelFromWireRef(row.substr(rowSemi + 1))));
    }
    const std::string minimum = in.Text(5);
    const std::string maximum = in.Text(5);
    std::optional<std::string> wire;
    bool raised = false;
    try {
        wire = LevelRowToWire(minimum, maximum);
    } catch (const EConvertError&) {
        raised = true;
    }
    // The cases are checked in this order. Two empty texts give an empty row. Exactly one empty
    // text gives no row and no exception. A text that is not a whole number must throw. Otherwise
    // the row must round-trip.
    if (minimum.empty() && maximum.empty()) {
        FUZZ_CHECK(wire == std::string());
    } else if (minimum.empty() || maximum.empty()) {
        FUZZ_CHECK(!raised && !wire);
    } else if (!IsWholeNumber(minimum) || !IsWholeNumber(maximum)) {
        FUZZ_CHECK(raised);
    } else {
        FUZZ_CHECK(wire && LevelRowFromWire(*wire) == std::pair(LevelRoundTrip(minimum), LevelRoundTrip(maximum)));
    }

    // Written and read back: the filled rows move to the top, in order.
    DrainageTexts w = t;
    for (std::string* text :
         {&w.enable, &w.lowEmerg, &w.hiEmerg, &w.waterHammer, &w.sms, &w.autoUnits, &w.channel, &w.rot})
        *text = Clean(*text);
    for (std::string& row : w.levels)
        row = in.Bool() ? std::string() : Clean(row.empty() ? in.Text(9) : row);
    const std::string command = DrainageWriteCommand(w);
    FUZZ_CHECK(command.starts_with("!RZCF<brn><enable>") && command.ends_with("\r</brn>"));
    const BlockReply<DrainageTexts> back = ParseDrainageReply(command);
    DrainageTexts expected = w;
    expected.levels = {};
    std::size_t filled = 0;
    // The write packs the filled rows to the top in their order. For example, rows "", "a", "",
    // "b" read back as "a", "b", "", "".
    for (const std::string& row : w.levels)
        if (!row.empty())
            expected.levels[filled++] = row;
    FUZZ_CHECK_MSG(back.anyField && back.texts == expected, Show(command));
}

void CheckOptions(Reader& in)
{
    const std::string frame = in.Text(600);
    const BlockReply<OptionsTexts> reply = ParseOptionsReply(frame);
    const OptionsTexts& t = reply.texts;

    OptionsTexts ref;
    bool any = false;
    // "any" records whether at least one field was present, as the parser's anyField must.
    const auto read = [&](const char* field, std::string& text) {
        if (const auto v = TagValueRef(frame, field)) {
            text = *v;
            any = true;
        }
    };
    // A levels field fills all six slots through ListElement with indexes 1 to 6. When the tag is
    // absent, the slots stay as they were.
    const auto readLevels = [&](const char* field, std::array<std::string, 6>& levels) {
        if (const auto v = TagValueRef(frame, field)) {
            for (std::size_t k = 0; k < levels.size(); ++k)
                levels[k] = ListElement(*v, static_cast<int>(k) + 1);
            any = true;
        }
    };
    read("mode", ref.mode);
    read("auto", ref.autoWells);
    read("rzkNumber1", ref.rzkNumber1);
    read("rzkNumber2", ref.rzkNumber2);
    read("towerNumber", ref.towerNumber);
    read("SmsNumber", ref.smsNumber);
    read("CsdNumber", ref.csdNumber);
    read("pressureType1", ref.pressureType1);
    read("pressureType2", ref.pressureType2);
    read("analogChannel", ref.analogChannel);
    readLevels("lowLevels", ref.lowLevels);
    readLevels("hiLevels", ref.hiLevels);
    read("lowEmerg", ref.lowEmerg);
    read("hiEmerg", ref.hiEmerg);
    read("rotationEnable", ref.rotationEnable);
    read("discreteActive", ref.discreteActive);
    read("smsEnable", ref.smsEnable);
    FUZZ_CHECK_MSG(t == ref, Show(frame));
    FUZZ_CHECK(reply.anyField == any);

    const std::string_view unusable = UnusableField(t);
    // "auto" is tested first, so an options block with both fields short reports "auto".
    FUZZ_CHECK(unusable == (t.autoWells.size() < 6 ? "auto" : t.discreteActive.size() < 7 ? "discreteActive" : ""));

    // The phone is either the parsed number or free text.
    const std::string phone = in.Bool() ? t.rzkNumber1 : in.Text(11);
    const std::optional<std::string> wire = OptionsPhoneToWire(phone);
    // Besides an empty phone or "0", which go out as "0", only exactly ten digits starting with
    // '9' pass unchanged. For example, "9123456789" passes and "8123456789" gives no value.
    bool tenDigits = phone.size() == 10 && phone[0] == '9';
    for (const char c : phone)
        tenDigits = tenDigits && c >= '0' && c <= '9';
    if (phone.empty() || phone == "0")
        FUZZ_CHECK(wire == "0");
    else
        FUZZ_CHECK(wire == (tenDigits ? std::optional<std::string>(phone) : std::nullopt));

    // Written and read back: levels as the window writes them (a "0" for an
    // empty one; no ";" inside one).
    OptionsTexts w = t;
    for (std::string* text : {&w.mode, &w.autoWells, &w.rzkNumber1, &w.rzkNumber2, &w.towerNumber, &w.smsNumber,
                              &w.csdNumber, &w.pressureType1, &w.pressureType2, &w.analogChannel, &w.lowEmerg,
                              &w.hiEmerg, &w.rotationEnable, &w.discreteActive, &w.smsEnable})
        *text = Clean(*text);
    for (auto* levels : {&w.lowLevels, &w.hiLevels})
        for (std::string& level : *levels) {
            level = Clean(level);
            // A ";" inside a level would split it on read-back, and an empty level is written as
            // "0". Removing both cases here lets the read-back equal the written block exactly.
            std::erase(level, ';');
            if (level.empty())
                level = "0";
        }
    const std::string command = OptionsWriteCommand(w);
    FUZZ_CHECK(command.starts_with("!RZCF<options><mode>") && command.ends_with("\r</options>"));
    const BlockReply<OptionsTexts> back = ParseOptionsReply(command);
    FUZZ_CHECK_MSG(back.anyField && back.texts == w, Show(command));
}

void CheckFtp(Reader& in)
{
    const std::string frame = in.Text(600);
    const FtpTexts t = ParseFtpReply(frame);
    const FtpTexts ref{TagValueRef(frame, "enable"),  TagValueRef(frame, "period"), TagValueRef(frame, "name"),
                       TagValueRef(frame, "folder"),  TagValueRef(frame, "host"),   TagValueRef(frame, "port"),
                       TagValueRef(frame, "profile"), TagValueRef(frame, "user"),   TagValueRef(frame, "pass")};
    FUZZ_CHECK_MSG(t == ref, Show(frame));

    // Written and read back: an absent text is written empty.
    FtpTexts w = t;
    FtpTexts expected;
    using Slot = std::pair<std::optional<std::string>*, std::optional<std::string>*>;
    // Pairs each written field with its expected read-back. An absent field is written empty, so
    // it reads back as an empty string rather than no value.
    const Slot slots[] = {{&w.enable, &expected.enable},   {&w.period, &expected.period}, {&w.name, &expected.name},
                          {&w.folder, &expected.folder},   {&w.host, &expected.host},     {&w.port, &expected.port},
                          {&w.profile, &expected.profile}, {&w.user, &expected.user},     {&w.pass, &expected.pass}};
    for (const auto& [text, out] : slots) {
        if (*text)
            *text = Clean(**text);
        *out = text->value_or("");
    }
    const std::string command = FtpWriteCommand(w);
    FUZZ_CHECK(command.starts_with("!RZCF<ftp><enable>") && command.ends_with("\r</ftp>"));
    FUZZ_CHECK_MSG(ParseFtpReply(command) == expected, Show(command));

    // Transfer modes: the digits of an answer, and a write read back.
    std::vector<int> digits;
    // The last two characters are left out before scanning. Digits are then read from positions 5
    // to 8, stopping at the first non-digit. For example, a body of "$RZCr12x4" gives 1 and 2.
    const std::string body = frame.substr(0, frame.size() >= 2 ? frame.size() - 2 : 0);
    for (std::size_t i = 5; i < 9 && i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i)
        digits.push_back(body[i] - '0');
    FUZZ_CHECK(TransferModeDigits(frame) == digits);
    std::array<int, 4> modes{};
    std::vector<int> clamped;
    for (int& mode : modes) {
        mode = static_cast<signed char>(in.Byte());
        // A mode outside 0 to 9 must be written clamped. For example, -3 becomes 0 and 40 becomes
        // 9.
        clamped.push_back(mode < 0 ? 0 : mode > 9 ? 9 : mode);
    }
    const std::string command2 = TransferModesCommand(modes);
    FUZZ_CHECK(command2.size() == 9 && command2.starts_with(kTransferModesRead.substr(0, 4)));
    // Builds an answer from "$RZCr", the command's four digits and two extra input bytes that the
    // scan drops, then reads the digits back.
    FUZZ_CHECK(TransferModeDigits("$RZCr" + command2.substr(5) + in.Fixed(2)) == clamped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    // The first byte modulo 6 picks the check, and both 5 and the default case run the FTP check.
    switch (in.Byte() % 6) {
    case 0:
        CheckTagHelpers(in);
        break;
    case 1:
        CheckBlockWriter(in);
        break;
    case 2:
        CheckWater(in);
        break;
    case 3:
        CheckDrainage(in);
        break;
    case 4:
        CheckOptions(in);
        break;
    default:
        CheckFtp(in);
        break;
    }
    return 0;
}
