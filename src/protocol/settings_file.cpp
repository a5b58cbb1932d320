/*
 * Turns a settings snapshot into the UTF-8 text of a settings file and parses that text back, and
 * holds the static tables of group sections, titles and permitted fields. Writing passes each wire
 * value through EscapeWireValue, which maps Windows-1251 bytes to UTF-8 characters from a
 * WireCharset and escapes the rest. Reading builds the reverse map once per Parser, checks
 * encoding and truncation over the whole file, then walks the lines in one pass. kGroups is
 * indexed by SettingsGroupId, so Info, AllSettingsGroups and the SettingsSnapshot constructor all
 * rely on its rows being in enum order. Parsing stops at the first problem and returns an error
 * with no snapshot.
 */
#include "protocol/settings_file.h"

#include <algorithm>
#include <map>

#include "protocol/drainage_block.h"
#include "protocol/field_rules.h"
#include "protocol/ftp_block.h"
#include "protocol/options_block.h"
#include "protocol/water_block.h"

namespace rzk {

namespace {

// Header texts (the program, the time) are UTF-8 of one line: a line break
// in them, written or read (a CR alone, which does not end a line here), is
// a blank.
std::string OneLine(std::string_view text)
{
    std::string out(text);
    // CR and LF both become a blank, so a header value can never break its key=value line:
    // "a\r\nb" becomes "a  b".
    std::replace_if(
        out.begin(), out.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return out;
}

// One row of kGroups: the section name written in the file and the title shown to the engineer.
struct GroupInfo {
    SettingsGroupId id;
    std::string_view section;
    std::string_view title;
};

// Row i must hold the group whose enum value is i. Info finds rows by casting the id to an index,
// and the parser expects sections in this row order.
constexpr std::array<GroupInfo, kSettingsGroupCount> kGroups{{
    {SettingsGroupId::Mode, "mode", "Режим работы"},
    {SettingsGroupId::Phones, "phones", "Телефоны и права"},
    {SettingsGroupId::DeviceTable, "device_table", "Таблица приборов"},
    {SettingsGroupId::Ftp, kFtpBlock, "Параметры FTP"},
    {SettingsGroupId::TransferModes, "transfer_modes", "Режимы передачи"},
    {SettingsGroupId::Water, kWaterBlock, "Управление скважинами"},
    {SettingsGroupId::Drainage, kDrainageBlock, "Режим дренажа"},
    {SettingsGroupId::Options, kOptionsBlock, "Управление 6 скважинами"},
    {SettingsGroupId::AllowedCommands, "allowed_commands", "Разрешённые команды"},
    {SettingsGroupId::SensorChannels, "sensor_channels", "Каналы МЕРАН"},
    {SettingsGroupId::SensorCalibration, "sensor_calibration", "Калибровка МЕРАН"},
}};

// Every GroupState value; the parser searches these to turn a state word back into its value.
constexpr std::array<GroupState, 5> kStates{GroupState::NotRead, GroupState::Read, GroupState::Refused,
                                            GroupState::NoAnswer, GroupState::Absent};

// Field kinds named by the decimal numbers from..to, each allowed once. from and to must lie in
// 0..32, the range of the static name table. The names are string_views, so they need storage that
// outlives the returned vector.
std::vector<SettingsFieldKind> Numbered(int from, int to)
{
    static const std::array<std::string_view, 33> names{
        "0",  "1",  "2",  "3",  "4",  "5",  "6",  "7",  "8",  "9",  "10", "11", "12", "13", "14", "15", "16",
        "17", "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29", "30", "31", "32"};
    std::vector<SettingsFieldKind> out;
    for (int n = from; n <= to; ++n)
        out.push_back({names[static_cast<std::size_t>(n)], 1});
    return out;
}

// The fields of a tagged block, from its table.
template <typename Tags> std::vector<SettingsFieldKind> TagFields(const Tags& tags)
{
    std::vector<SettingsFieldKind> out;
    for (const auto& tag : tags) {
        // Decided at compile time: tag entries that carry maxCount may repeat up to that count,
        // and entries without the member allow one occurrence.
        if constexpr (requires { tag.maxCount; })
            out.push_back({tag.name, tag.maxCount});
        else
            out.push_back({tag.name, 1});
    }
    return out;
}

std::vector<std::vector<SettingsFieldKind>> MakeFieldTable()
{
    // Sized for every group up front, so at() can index by id in any order; each entry below is
    // filled once.
    std::vector<std::vector<SettingsFieldKind>> table(kSettingsGroupCount);
    auto at = [&](SettingsGroupId id) -> std::vector<SettingsFieldKind>& {
        return table[static_cast<std::size_t>(id)];
    };
    // A braced entry without a count takes maxCount's default of 1.
    at(SettingsGroupId::Mode) = {{"mode"}};
    at(SettingsGroupId::Phones) = Numbered(1, 5);
    at(SettingsGroupId::DeviceTable) = Numbered(1, 32);
    at(SettingsGroupId::Ftp) = TagFields(kFtpTags);
    at(SettingsGroupId::TransferModes) = {{"modes"}};
    at(SettingsGroupId::Water) = TagFields(kWaterTags);
    at(SettingsGroupId::Drainage) = TagFields(kDrainageTags);
    at(SettingsGroupId::Options) = TagFields(kOptionsTags);
    at(SettingsGroupId::AllowedCommands) = Numbered(1, 5);
    at(SettingsGroupId::SensorChannels) = Numbered(1, 5);
    // Sensor channels are 1-5 and then 9, with nothing between them, so 9 is appended after the
    // numbered run.
    at(SettingsGroupId::SensorChannels).push_back({"9", 1});
    at(SettingsGroupId::SensorCalibration) = Numbered(1, 5);
    return table;
}

const GroupInfo& Info(SettingsGroupId id)
{
    // Indexes by the enum value, which is valid only while kGroups stays in enum order.
    return kGroups[static_cast<std::size_t>(id)];
}

// ---- UTF-8 -----------------------------------------------------------------

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none
// (a stray continuation byte, a cut sequence, an overlong form, a surrogate).
std::size_t Utf8Length(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    // An ASCII byte is a whole character by itself.
    if (b < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned min = 0;
    unsigned cp = 0;
    // The lead byte gives the length, its payload bits and the smallest code point that length may
    // carry. A lead byte 0x80-0xBF or 0xF8-0xFF matches no branch.
    if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence that runs past the end of the text is cut short.
    if (i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six payload bits. For D0 9F: (0x10 << 6) | 0x1F = 0x41F,
        // which is at least 0x80, so the length is 2.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Below min is an overlong form (C0 80 decodes to 0, which is below 0x80). Above 0x10FFFF is
    // past Unicode, and D800-DFFF are surrogate halves.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsUtf8(std::string_view text)
{
    // Steps sequence by sequence; one sequence of length 0 rejects the whole text, and the empty
    // text is valid.
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8Length(text, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Unescape relies on the -1 result to reject a malformed \x escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The character the charset gives a byte, empty when it has none the file
// can show: none at all, or an invisible control character (U+0080-U+009F).
const std::string& Printable(const WireCharset& charset, unsigned char b)
{
    // The result is returned by reference, so the empty answer needs storage that lives past the
    // call.
    static const std::string none;
    const std::string& c = charset.chars[b];
    // U+0080-U+009F encode as C2 80 through C2 9F. These C1 controls count as having no visible
    // form, so the writer escapes them.
    if (c.size() == 2 && static_cast<unsigned char>(c[0]) == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0)
        return none;
    return c;
}

// A byte the file writes as itself: printable ASCII but the backslash.
bool PlainAscii(unsigned char b)
{
    // The backslash is left out because it starts an escape; bytes below 0x20 and DEL are written
    // as \xHH.
    return b >= 0x20 && b < 0x7F && b != '\\';
}

// ---- Parsing ---------------------------------------------------------------

using ReverseMap = std::map<std::string, char, std::less<>>;

// The Windows-1251 byte of each character the charset names.
ReverseMap ReverseCharset(const WireCharset& charset)
{
    ReverseMap reverse;
    // Only bytes 0x80-0xFF need a reverse entry. ASCII is read as itself, and bytes without a
    // printable character are only ever written as \xHH.
    for (int b = 0x80; b < 0x100; ++b)
        if (const std::string& c = Printable(charset, static_cast<unsigned char>(b)); !c.empty())
            reverse.emplace(c, static_cast<char>(b));
    return reverse;
}

// Holds a view of the file's bytes, which must outlive Run, and the reverse charset, built once
// for every value in the file.
class Parser {
public:
    Parser(std::string_view bytes, const WireCharset& charset) : bytes_(bytes), reverse_(ReverseCharset(charset)) {}

    SettingsFileResult Run();

private:
    SettingsFileResult Fail(int line, std::string message) const
    {
        // A failed result has no snapshot. A line of 0 stands for the whole file, and its message
        // gets no "Строка N: " prefix.
        SettingsFileResult result;
        result.line = line;
        result.error = line > 0 ? "Строка " + std::to_string(line) + ": " + message : message;
        return result;
    }

    std::string_view bytes_;
    ReverseMap reverse_;
};

// Turns one file value back into wire bytes: "\\" gives a backslash, "\xHH" the byte HH, and a
// UTF-8 character the byte the reverse map names. Any other backslash, bad UTF-8 or unmapped
// character yields nothing; for example "a\x0Db" gives 'a', 0x0D, 'b'.
std::optional<std::string> Unescape(std::string_view utf8, const ReverseMap& reverse)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char c = utf8[i];
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\') {
            if (i + 1 < utf8.size() && utf8[i + 1] == '\\') {
                out += '\\';
                i += 2;
                continue;
            }
            // Needs four characters (backslash, x, two hex digits), so "\x4" at the end of a value
            // fails.
            if (i + 3 < utf8.size() && utf8[i + 1] == 'x' && HexDigit(utf8[i + 2]) >= 0 && HexDigit(utf8[i + 3]) >= 0) {
                out += static_cast<char>(HexDigit(utf8[i + 2]) * 16 + HexDigit(utf8[i + 3]));
                i += 4;
                continue;
            }
            return std::nullopt;
        }
        // ASCII bytes pass unchanged, control bytes included, so a tab typed into the file reaches
        // the wire as a tab.
        if (b < 0x80) {
            out += c;
            ++i;
            continue;
        }
        const std::size_t n = Utf8Length(utf8, i);
        if (n == 0)
            return std::nullopt;
        // The whole UTF-8 sequence is the key; the transparent comparator lets the string_view
        // look it up without a copy.
        const auto it = reverse.find(utf8.substr(i, n));
        if (it == reverse.end())
            return std::nullopt;
        out += it->second;
        i += n;
    }
    return out;
}

std::string_view Trimmed(std::string_view line)
{
    // Only blanks and tabs are trimmed; a CR before the LF is removed when the lines are split.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

SettingsFileResult Parser::Run()
{
    std::string_view text = bytes_;
    if (text.substr(0, 3) == "\xEF\xBB\xBF")  // a byte-order mark some editors add
        text.remove_prefix(3);
    // Lines, each without its LF (and a CR before it, as editors on other
    // systems write).
    std::vector<std::string_view> lines;
    // A final LF adds no empty line, because the loop ends when start reaches the size. Text after
    // the last LF is still a line.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Every line's encoding is checked before any content, so a wrongly encoded file is
        // reported as such and not as its first odd field.
        if (!IsUtf8(lines[i]))
            return Fail(static_cast<int>(i + 1),
                        "файл не в кодировке UTF-8. Сохраните его в UTF-8 (так, как его записала программа).");
        // IsUtf8 accepts byte 0 as ASCII, so NUL bytes need their own check.
        if (lines[i].find('\0') != std::string_view::npos)
            return Fail(static_cast<int>(i + 1), "файл содержит нулевые байты: это не текст в кодировке UTF-8.");
    }

    // A file cut short (a copy that did not finish, a broken medium) lacks
    // its last line: said first, whatever its last line now looks like.
    const auto meaningful = [&](std::string_view line) {
        const std::string_view t = Trimmed(line);
        return !t.empty() && t.front() != '#';
    };
    const auto first = std::find_if(lines.begin(), lines.end(), meaningful);
    const auto last = std::find_if(lines.rbegin(), lines.rend(), meaningful);
    // The truncation test applies only when the first meaningful line starts like the magic; any
    // other file reaches the magic check in the loop.
    const bool hasEnd =
        std::any_of(lines.begin(), lines.end(), [](std::string_view l) { return Trimmed(l) == "[end]"; });
    if (first != lines.end() && Trimmed(*first).substr(0, 16) == "progrzk-settings" && !hasEnd &&
        Trimmed(*last) != "[end]")
        return Fail(0, "Файл обрезан: нет последней строки «[end]». Он записан не до конца или повреждён.");

    SettingsSnapshot snapshot;
    // seen and nextGroup make each section appear once and in kGroups order. group points at the
    // current section's entry in snapshot and is null while still in the header.
    std::array<bool, kSettingsGroupCount> seen{};
    SettingsGroup* group = nullptr;
    std::size_t nextGroup = 0;
    bool magic = false;
    bool ended = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int n = static_cast<int>(i + 1);
        const std::string_view line = lines[i];
        const std::string_view trimmed = Trimmed(line);
        // Blank and comment lines are skipped everywhere, also after [end].
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        if (ended)
            return Fail(n, "текст после строки «[end]».");
        if (!magic) {
            // A first line with the magic's prefix but different text is taken as a newer format;
            // anything else is not a settings file.
            if (trimmed.substr(0, 16) == "progrzk-settings" && trimmed != kSettingsFileMagic)
                return Fail(n, "файл записан более новой версией программы (формат «" + std::string(trimmed) +
                                   "»); эта версия читает формат «" + std::string(kSettingsFileMagic) + "».");
            if (trimmed != kSettingsFileMagic)
                return Fail(n, "это не файл настроек РЗК: первая строка должна быть «" +
                                   std::string(kSettingsFileMagic) + "».");
            magic = true;
            continue;
        }
        if (trimmed.front() == '[') {
            // Text after the first "]" holds the state and an optional answer: "[water] refused
            // $RZCZ" gives section "water", word "refused" and answer "$RZCZ".
            const std::size_t close = trimmed.find(']');
            if (close == std::string_view::npos)
                return Fail(n, "заголовок группы без «]».");
            const std::string_view section = trimmed.substr(1, close - 1);
            std::string_view rest = trimmed.substr(close + 1);
            if (section == "end") {
                if (!Trimmed(rest).empty())
                    return Fail(n, "лишний текст после «[end]».");
                ended = true;
                continue;
            }
            const auto id = SettingsGroupBySection(section);
            if (!id)
                return Fail(n, "неизвестная группа настроек «" + std::string(section) + "».");
            const auto index = static_cast<std::size_t>(*id);
            // A repeat is reported before the order check, so a second [mode] is named as a repeat
            // and not as misplaced.
            if (seen[index])
                return Fail(n, "группа «" + std::string(section) + "» встречается дважды.");
            // Sections must come exactly in kGroups order; skipping one fails here and names the
            // expected section.
            if (index != nextGroup)
                return Fail(n, "группа «" + std::string(section) + "» стоит не на своём месте: ожидалась «" +
                                   std::string(Info(kGroups[nextGroup].id).section) + "».");
            seen[index] = true;
            ++nextGroup;
            group = &snapshot.Group(*id);
            rest = Trimmed(rest);
            // The state word ends at the first blank, and the answer is everything after it, inner
            // blanks kept. A trailing blank has already gone with the trim, which is why the
            // writer escapes a final blank.
            const std::size_t blank = rest.find(' ');
            const std::string_view word = rest.substr(0, blank);
            const std::string_view answer =
                blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
            const auto state =
                std::find_if(kStates.begin(), kStates.end(), [&](GroupState s) { return GroupStateWord(s) == word; });
            if (state == kStates.end())
                return Fail(n, "неизвестное состояние группы «" + std::string(word) +
                                   "» (ожидалось read, refused, no-answer, absent или not-read).");
            group->state = *state;
            if (!answer.empty()) {
                // Only refused and absent groups carry an answer, matching what WriteSettingsFile
                // emits.
                if (group->state != GroupState::Refused && group->state != GroupState::Absent)
                    return Fail(n, "ответ устройства указан у группы, которая не отказана.");
                const auto wire = Unescape(answer, reverse_);
                if (!wire)
                    return Fail(n, "ответ устройства записан неверно (escape-последовательность или символ "
                                   "вне Windows-1251).");
                group->answer = *wire;
            }
            continue;
        }
        // Splits at the first "=" of the untrimmed line. The key can never contain "=", while the
        // value may, and the value keeps its leading and trailing blanks.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return Fail(n, "строка без «=»: ожидалось «поле=значение».");
        const std::string_view key = Trimmed(line.substr(0, eq));
        const std::string_view value = line.substr(eq + 1);
        // Until the first section only the header keys are allowed; a repeated header key replaces
        // the earlier value.
        if (!group) {
            if (key != "program" && key != "saved" && key != "device")
                return Fail(n, "неизвестное поле заголовка «" + std::string(key) + "».");
            if (key == "device") {
                const auto wire = Unescape(value, reverse_);
                if (!wire)
                    return Fail(n, "версия устройства записана неверно.");
                snapshot.device = *wire;
            } else {
                (key == "program" ? snapshot.program : snapshot.saved) = OneLine(value);
            }
            continue;
        }
        const std::string section(Info(group->id).section);
        // Fields are accepted only in a read group; a field line under any other state fails.
        if (group->state != GroupState::Read)
            return Fail(n, "у группы «" + section + "» нет прочитанных значений, а в файле есть поле «" +
                               std::string(key) + "».");
        const auto& known = SettingsGroupFields(group->id);
        const auto entry =
            std::find_if(known.begin(), known.end(), [&](const SettingsFieldKind& s) { return s.name == key; });
        if (entry == known.end())
            return Fail(n, "в группе «" + section + "» нет поля «" + std::string(key) + "».");
        // Counts earlier fields of this name. With maxCount 1, a second "mode=" finds a count of 1
        // and fails.
        const auto count = std::count_if(group->fields.begin(), group->fields.end(),
                                         [&](const SettingsField& f) { return f.name == key; });
        if (count >= entry->maxCount)
            return Fail(n, "поле «" + std::string(key) + "» группы «" + section + "» встречается слишком часто.");
        // A value longer than the field holds is refused before it is taken
        // apart: a file is not a place for megabytes in one line. A wire byte
        // takes at most four characters in the file ("\xHH").
        const std::size_t bound = FieldMaxBytes(group->id, key);
        const auto tooLong = [&] {
            return Fail(n, "значение поля «" + std::string(key) + "» группы «" + section + "» длиннее " +
                               std::to_string(bound) + " байт: столько РЗК не хранит.");
        };
        // A quick check before decoding: with a bound of 20, a value of more than 80 file bytes
        // fails at once.
        if (value.size() > 4 * bound)
            return tooLong();
        const auto wire = Unescape(value, reverse_);
        // The exact byte limit applies only once decoding succeeds; a value that fails to decode
        // gets the escape error below.
        if (wire && wire->size() > bound)
            return tooLong();
        if (!wire)
            return Fail(n, "значение поля «" + std::string(key) +
                               "» записано неверно: ошибка в escape-последовательности или символ, которого нет в "
                               "Windows-1251.");
        // Fields keep file order, which Field's occurrence count and the writer both follow.
        group->fields.push_back({std::string(key), *wire});
    }
    // After the last line: without the magic the file is empty or foreign. Without [end] it is cut
    // short, naming the next expected group if any is still to come.
    if (!magic)
        return Fail(0, "Файл пуст или это не файл настроек РЗК.");
    if (!ended) {
        if (nextGroup < kSettingsGroupCount)
            return Fail(0, "Файл обрезан: нет группы «" + std::string(Info(kGroups[nextGroup].id).section) +
                               "» и строки «[end]».");
        return Fail(0, "Файл обрезан: нет последней строки «[end]».");
    }
    // [end] arrived before every group had been read; the first group not read is named.
    if (nextGroup < kSettingsGroupCount)
        return Fail(0, "В файле нет группы «" + std::string(Info(kGroups[nextGroup].id).section) + "».");
    SettingsFileResult result;
    result.snapshot = std::move(snapshot);
    return result;
}

}  // namespace

const std::array<SettingsGroupId, kSettingsGroupCount>& AllSettingsGroups()
{
    // Built once from kGroups, so the ids come in table order.
    static const std::array<SettingsGroupId, kSettingsGroupCount> all = [] {
        std::array<SettingsGroupId, kSettingsGroupCount> ids{};
        for (std::size_t i = 0; i < kGroups.size(); ++i)
            ids[i] = kGroups[i].id;
        return ids;
    }();
    return all;
}

std::string_view SettingsGroupSection(SettingsGroupId id)
{
    return Info(id).section;
}

std::string_view SettingsGroupTitle(SettingsGroupId id)
{
    return Info(id).title;
}

std::optional<SettingsGroupId> SettingsGroupBySection(std::string_view section)
{
    // An exact, case-sensitive match against the section names.
    for (const auto& g : kGroups)
        if (g.section == section)
            return g.id;
    return std::nullopt;
}

const std::vector<SettingsFieldKind>& SettingsGroupFields(SettingsGroupId id)
{
    // Built on the first call and kept for the program's lifetime, so the returned references stay
    // valid.
    static const std::vector<std::vector<SettingsFieldKind>> table = MakeFieldTable();
    return table[static_cast<std::size_t>(id)];
}

std::string_view GroupStateWord(GroupState state)
{
    switch (state) {
    case GroupState::NotRead:
        return "not-read";
    case GroupState::Read:
        return "read";
    case GroupState::Refused:
        return "refused";
    case GroupState::NoAnswer:
        return "no-answer";
    case GroupState::Absent:
        return "absent";
    }
    // Reached only for a value outside the enumerators; it falls back to the not-read word.
    return "not-read";
}

std::string_view GroupStateTitle(GroupState state)
{
    switch (state) {
    case GroupState::NotRead:
        return "не прочитано";
    case GroupState::Read:
        return "прочитано";
    case GroupState::Refused:
        return "отказ устройства";
    case GroupState::NoAnswer:
        return "нет ответа";
    case GroupState::Absent:
        return "нет блока МЕРАН";
    }
    // Reached only for a value outside the enumerators; it falls back to the not-read title.
    return "не прочитано";
}

const std::string* SettingsGroup::Field(std::string_view name, int occurrence) const
{
    // occurrence counts down at each field with a matching name. With 2 the second match is
    // returned, and 0 finds nothing.
    for (const auto& field : fields)
        if (field.name == name && --occurrence == 0)
            return &field.value;
    return nullptr;
}

SettingsSnapshot::SettingsSnapshot()
{
    // Row i of kGroups carries SettingsGroupId i while the table is in enum order, so Group(id)
    // finds the group with that id.
    for (std::size_t i = 0; i < groups.size(); ++i)
        groups[i].id = kGroups[i].id;
}

std::string EscapeWireValue(std::string_view wire, const WireCharset& charset)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < wire.size(); ++i) {
        const char c = wire[i];
        const auto b = static_cast<unsigned char>(c);
        // A blank at the end of a line is escaped: editors strip it unseen.
        if (PlainAscii(b) && !(c == ' ' && i + 1 == wire.size())) {
            out += c;
        } else if (c == '\\') {
            out += "\\\\";
        } else if (b >= 0x80 && !Printable(charset, b).empty()) {
            out += Printable(charset, b);
        } else {
            // Everything else becomes upper-case hex: CR becomes \x0D, a final blank \x20.
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> UnescapeWireValue(std::string_view utf8, const WireCharset& charset)
{
    // Builds the reverse map on every call, whereas Parser builds it once for a whole file.
    return Unescape(utf8, ReverseCharset(charset));
}

std::string WriteSettingsFile(const SettingsSnapshot& snapshot, const WireCharset& charset)
{
    std::string out;
    // Comment and blank lines are ignored on reading, so only the magic, the header, the sections
    // and [end] carry data.
    out += "# ПрогРЗК: резервная копия настроек РЗК.\n";
    out += "# Значения записаны так, как их передаёт РЗК (см. docs/settings-file.md).\n";
    out += std::string(kSettingsFileMagic) + "\n";
    out += "program=" + OneLine(snapshot.program) + "\n";
    out += "saved=" + OneLine(snapshot.saved) + "\n";
    // The device line is left out when no version was read; reading then leaves device empty.
    if (!snapshot.device.empty())
        out += "device=" + EscapeWireValue(snapshot.device, charset) + "\n";
    for (const auto& group : snapshot.groups) {
        // The blank line before each section is only for readability; the parser skips it.
        out += "\n[" + std::string(SettingsGroupSection(group.id)) + "] " + std::string(GroupStateWord(group.state));
        if ((group.state == GroupState::Refused || group.state == GroupState::Absent) && !group.answer.empty())
            out += " " + EscapeWireValue(group.answer, charset);
        out += "\n";
        // Field lines are written only for read groups, matching the parser, which rejects fields
        // under any other state.
        if (group.state != GroupState::Read)
            continue;
        for (const auto& field : group.fields)
            out += field.name + "=" + EscapeWireValue(field.value, charset) + "\n";
    }
    // [end] comes last; the parser treats a file without it as cut short.
    out += "\n[end]\n";
    return out;
}

SettingsFileResult ParseSettingsFile(std::string_view bytes, const WireCharset& charset)
{
    // Parser keeps only a view of bytes, which lives through this call.
    return Parser(bytes, charset).Run();
}

}  // namespace rzk
