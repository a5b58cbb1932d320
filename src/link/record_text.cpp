#include "link/record_text.h"

#include <algorithm>
#include <optional>

#include "link/session_record.h"
#include "link/wire_text.h"
#include "protocol/tagged_block.h"

namespace rzk {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsKeyChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool IsSecretKey(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower == "password" || lower == "pass" || lower == "pwd";
}

// A character that must not reach the page as it is: the control characters
// (C0, DEL, C1, the Windows-1251 byte 0x98 decodes to U+0098), the invisible
// format characters (direction overrides, zero widths) and the line and
// paragraph separators.
bool IsHiddenChar(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString Visible(const QString& text, bool crBreaks, bool lfBreaks)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u == u'\r' && crBreaks) || (u == u'\n' && lfBreaks)) {
            out += QLatin1String("<br>");
        } else if (IsHiddenChar(c)) {
            const int digits = u < 0x100 ? 2 : 4;
            const QString hex = QString::number(u, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
            out += QStringLiteral("<span class=\"ctl\">%1%2</span>")
                       .arg(digits == 2 ? QLatin1String("\\x") : QLatin1String("\\u"), hex);
        } else if (u == u'<') {
            out += QLatin1String("&lt;");
        } else if (u == u'>') {
            out += QLatin1String("&gt;");
        } else if (u == u'&') {
            out += QLatin1String("&amp;");
        } else if (u == u'"') {
            out += QLatin1String("&quot;");
        } else {
            out += c;
        }
    }
    return out;
}

// The bytes [from, to) of a device text, the secret ranges hidden (each run
// of hidden bytes one mark), cut for the copy: a value too long for the copy
// keeps its first kShownValueChars characters, an ellipsis and its length.
QString SpanHtml(std::string_view text, std::size_t from, std::size_t to, ByteSpans secrets, RecordCopy copy)
{
    to = std::min(to, text.size());
    from = std::min(from, to);
    const std::size_t size = to - from;
    std::size_t budget = copy == RecordCopy::File && size <= kWholeValueBytes ? size : kShownValueChars;
    std::sort(secrets.begin(), secrets.end());
    QString out;
    std::size_t pos = from;
    bool cut = false;
    const auto plain = [&](std::size_t end) {
        if (end <= pos)
            return;
        const std::size_t n = std::min(end - pos, budget);
        out += Visible(FromWire(text.substr(pos, n)), true, false);
        budget -= n;
        cut = n < end - pos;
        pos = end;
    };
    for (const auto& [a, b] : secrets) {
        const std::size_t s = std::max(a, pos);
        const std::size_t e = std::min(b, to);
        if (s >= e)
            continue;
        plain(s);
        if (cut)
            break;
        out += HiddenMark();
        pos = e;
    }
    if (!cut)
        plain(to);
    if (cut)
        out += QStringLiteral("…<span class=\"muted\"> (всего %1 байт)</span>").arg(size);
    return out;
}

std::optional<std::string_view> BlockOf(SettingsGroupId id)
{
    switch (id) {
    case SettingsGroupId::Ftp:
        return "ftp";
    case SettingsGroupId::Water:
        return "water";
    case SettingsGroupId::Drainage:
        return "brn";
    case SettingsGroupId::Options:
        return "options";
    default:
        return std::nullopt;
    }
}

// A field of a block command as the device reads it.
struct FoundField {
    std::size_t tag = 0;  // where its tag begins (0-based)
    std::string_view name;
    std::size_t from = 0;  // its value [from, to)
    std::size_t to = 0;
};

// The value that follows a tag ending at from: up to the first CR or the end.
std::size_t ValueEnd(std::string_view text, std::size_t from)
{
    const std::size_t cr = text.find('\r', from);
    return cr == std::string_view::npos ? text.size() : cr;
}

// Every field of a block command, read as the device's parser reads it: the
// first occurrence of each tag anywhere in the text; the drainage block's
// rows left to right, each tag found consuming the text up to the CR that
// ended its value.
std::vector<FoundField> BlockFields(SettingsGroupId id, std::string_view command)
{
    std::vector<FoundField> found;
    std::size_t consumed = 0;
    for (const SettingsFieldKind& kind : SettingsGroupFields(id)) {
        const std::size_t tagSize = Tag(kind.name).size();
        const int most = id == SettingsGroupId::Drainage ? kind.maxCount : 1;
        for (int k = 0; k < most; ++k) {
            const std::size_t base = id == SettingsGroupId::Drainage ? consumed : 0;
            const long long at = FindTag(command.substr(base), kind.name);
            if (at <= 0)
                break;
            FoundField f;
            f.tag = base + static_cast<std::size_t>(at - 1);
            f.name = kind.name;
            f.from = std::min(f.tag + tagSize, command.size());
            f.to = ValueEnd(command, f.from);
            found.push_back(f);
            consumed = std::min(f.to + 1, command.size());
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const FoundField& a, const FoundField& b) { return a.tag < b.tag; });
    return found;
}

// The secrets of an FTP block as the device reads it: the password's value
// and the password parts of the profile's value. Any other value is read
// for password parts too: a value that holds a tag of a later field (the
// profile holding "<user>") gives that field a piece of it.
ByteSpans FtpSecrets(std::string_view command, const std::vector<FoundField>& fields)
{
    ByteSpans secrets;
    for (const FoundField& f : fields) {
        if (f.name == "pass") {
            secrets.emplace_back(f.from, f.to);
            continue;
        }
        for (const auto& [a, b] : ProfileSecrets(command.substr(f.from, f.to - f.from)))
            secrets.emplace_back(f.from + a, f.from + b);
    }
    return secrets;
}

// The secrets inside the value of an FTP field read from the device: the
// whole of the password, the password parts of any value (the profile's
// above all), and what the device's parser would take as the password or the
// profile when the value holds their tag (the rest of the value, which ends
// at a CR).
ByteSpans FtpValueSecrets(std::string_view name, std::string_view value)
{
    ByteSpans secrets;
    const auto add = [&](std::string_view field, std::size_t from) {
        if (field == "pass") {
            secrets.emplace_back(from, value.size());
            return;
        }
        for (const auto& [a, b] : ProfileSecrets(value.substr(from)))
            secrets.emplace_back(from + a, from + b);
    };
    add(name == "pass" ? "pass" : "profile", 0);
    for (const std::string_view field : {std::string_view("pass"), std::string_view("profile")})
        if (const long long at = FindTag(value, field); at > 0)
            add(field, static_cast<std::size_t>(at - 1) + Tag(field).size());
    return secrets;
}

}  // namespace

QString HiddenMark()
{
    return QStringLiteral("••••••");
}

QString PlainHtml(const QString& text, bool lines)
{
    return Visible(text, false, lines);
}

QString WireHtml(std::string_view bytes, RecordCopy copy)
{
    return SpanHtml(bytes, 0, bytes.size(), {}, copy);
}

QString FieldValueHtml(SettingsGroupId group, std::string_view name, std::string_view value, RecordCopy copy)
{
    if (group == SettingsGroupId::Ftp && name == "pass")
        return value.empty() ? QString() : HiddenMark();
    if (group == SettingsGroupId::Ftp)
        return SpanHtml(value, 0, value.size(), FtpValueSecrets(name, value), copy);
    return WireHtml(value, copy);
}

QString CommandHtml(std::string_view command, RecordCopy copy)
{
    const std::optional<SettingsGroupId> group = WrittenGroup(command);
    const std::optional<std::string_view> block = group ? BlockOf(*group) : std::nullopt;
    if (!block)
        return WireHtml(command, copy);
    const std::vector<FoundField> fields = BlockFields(*group, command);
    if (fields.empty())
        return WireHtml(command, copy);
    const ByteSpans secrets = *group == SettingsGroupId::Ftp ? FtpSecrets(command, fields) : ByteSpans{};
    // What stands before the first tag ("!RZCF<ftp>"), every field on a line
    // of its own as the CR after it ends it, and the end tag.
    QString html = SpanHtml(command, 0, fields.front().tag, secrets, copy);
    for (const FoundField& f : fields)
        html += Visible(QString::fromLatin1(Tag(f.name)), false, false) +
                SpanHtml(command, f.from, f.to, secrets, copy) + QLatin1String("<br>");
    const std::string end = EndTag(*block);
    if (command.size() >= end.size() && command.substr(command.size() - end.size()) == end)
        html += Visible(QString::fromLatin1(end), false, false);
    return html;
}

ByteSpans ProfileSecrets(std::string_view profile)
{
    constexpr std::size_t kNone = std::string_view::npos;
    ByteSpans secrets;
    std::size_t secretFrom = kNone;  // a password value runs from here
    std::size_t start = 0;
    while (start <= profile.size()) {
        std::size_t end = profile.find(';', start);
        if (end == std::string_view::npos)
            end = profile.size();
        // A pair: blanks, a key of letters, digits, "_" or "-", blanks, "=".
        std::size_t k = start;
        while (k < end && IsBlank(profile[k]))
            ++k;
        std::size_t keyEnd = k;
        while (keyEnd < end && IsKeyChar(profile[keyEnd]))
            ++keyEnd;
        std::size_t eq = keyEnd;
        while (eq < end && IsBlank(profile[eq]))
            ++eq;
        if (keyEnd > k && eq < end && profile[eq] == '=') {
            // The ";" before this pair ends the password before it.
            if (secretFrom != kNone && start - 1 > secretFrom)
                secrets.emplace_back(secretFrom, start - 1);
            secretFrom = IsSecretKey(profile.substr(k, keyEnd - k)) ? eq + 1 : kNone;
        }
        start = end + 1;
    }
    if (secretFrom != kNone && profile.size() > secretFrom)
        secrets.emplace_back(secretFrom, profile.size());
    return secrets;
}

}  // namespace rzk
