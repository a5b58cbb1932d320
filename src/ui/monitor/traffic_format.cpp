/*
 * Turns traffic lines into the text that the monitor shows, copies and saves, and decides which
 * lines a filter lets through. VisibleText escapes raw bytes using a Windows-1251 table built
 * once. LineText joins the small per-column formatters into fixed-width columns, and LineHeading
 * mirrors that layout. WriteSession streams a heading and then every kept ring line through
 * LineText, taking each interval from the ring's own neighbouring lines. TrafficFilter::Accepts
 * does not depend on the formatting and only compares a line's direction, kind and letter.
 */
#include "ui/monitor/traffic_format.h"

#include <QIODevice>
#include <QStringDecoder>

#include <array>

namespace rzk {

namespace {

// Each byte's character in Windows-1251, or a NUL QChar when it has no
// printable one.
const std::array<QChar, 256>& DecodeTable()
{
    // Built on the first call only, as a function-local static. A stateless decoder is used so
    // that each byte is decoded on its own. A byte that decodes to the replacement character or to
    // a non-printable character gets a NUL entry, which VisibleText turns into a hex escape.
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> t{};
        QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = decoder.decode(QByteArrayView(&byte, 1));
            const bool printable = s.size() == 1 && s[0].isPrint() && s[0] != QChar::ReplacementCharacter;
            t[b] = printable ? s[0] : QChar();
        }
        return t;
    }();
    return table;
}

// Pads to at least two digits without cutting longer numbers: 7 gives "07" and 123 stays "123".
QString Two(int v)
{
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

// Column widths shared by LineText and LineHeading, so saved rows line up under the heading. Kind
// width 13 fits the longest kinds, "подтверждение" and "запрос at+gmm", and verdict width 7 fits
// "НЕВЕРНА".
constexpr int kIntervalWidth = 9;
constexpr int kKindWidth = 13;
constexpr int kVerdictWidth = 7;

}  // namespace

QString VisibleText(std::string_view bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto& table = DecodeTable();
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        // The cast to unsigned char makes bytes from 0x80 index the table at 128 to 255 instead of
        // going negative.
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        // These four escapes are checked before the table. That keeps CR, LF and TAB visible, and
        // it doubles a literal backslash so it cannot be mistaken for the start of an escape.
        case '\r':
            out += QLatin1String("\\r");
            continue;
        case '\n':
            out += QLatin1String("\\n");
            continue;
        case '\t':
            out += QLatin1String("\\t");
            continue;
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        default:
            break;
        }
        if (const QChar ch = table[b]; !ch.isNull()) {
            out += ch;
            continue;
        }
        // The high and low nibbles pick the hex digits. Byte 27 gives 27>>4 = 1 and 27&15 = 11, so
        // the output is "\x1B".
        out += QLatin1String("\\x");
        out += QLatin1Char(hex[b >> 4]);
        out += QLatin1Char(hex[b & 15]);
    }
    return out;
}

QString TimeText(const LocalTime& t)
{
    return Two(t.hour) + QLatin1Char(':') + Two(t.minute) + QLatin1Char(':') + Two(t.second) + QLatin1Char('.') +
           QString::number(t.millisecond).rightJustified(3, QLatin1Char('0'));
}

QString DateTimeText(const LocalTime& t)
{
    return QString::number(t.year).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') + Two(t.month) +
           QLatin1Char('-') + Two(t.day) + QLatin1Char(' ') + Two(t.hour) + QLatin1Char(':') + Two(t.minute) +
           QLatin1Char(':') + Two(t.second);
}

QString IntervalText(std::optional<std::int64_t> us)
{
    if (!us)
        return QString();
    // Rounds to the nearest millisecond, and a negative difference shows as zero. For example,
    // 149600 µs gives (149600+500)/1000 = 150 ms, which prints "+0.150", and -20 µs prints
    // "+0.000".
    const std::int64_t ms = (*us < 0 ? 0 : *us + 500) / 1000;
    return QLatin1Char('+') + QString::number(ms / 1000) + QLatin1Char('.') +
           QString::number(ms % 1000).rightJustified(3, QLatin1Char('0'));
}

QString DirectionText(TrafficDirection direction)
{
    // Any direction other than Sent shows as received.
    return direction == TrafficDirection::Sent ? QStringLiteral("→ РЗК") : QStringLiteral("← РЗК");
}

QString KindText(TrafficKind kind)
{
    switch (kind) {
    case TrafficKind::Command:
        return QStringLiteral("команда");
    case TrafficKind::Poll:
        return QStringLiteral("опрос теста");
    case TrafficKind::ProbeAnswer:
        return QStringLiteral("ответ DEDAV");
    case TrafficKind::Chunk:
        return QStringLiteral("фрагмент");
    case TrafficKind::Probe:
        return QStringLiteral("запрос at+gmm");
    case TrafficKind::Confirmation:
        return QStringLiteral("подтверждение");
    case TrafficKind::Frame:
        break;
    }
    // Frame, and any value outside the listed cases, reaches this fallback.
    return QStringLiteral("кадр");
}

QString VerdictText(const TrafficLine& line)
{
    switch (line.verdict) {
    case FrameVerdict::Ok:
        return QStringLiteral("верна");
    case FrameVerdict::Wrong:
        return QStringLiteral("НЕВЕРНА");
    case FrameVerdict::None:
        break;
    }
    // With no verdict, a received probe or confirmation shows "нет", while sent lines and chunks
    // leave the column empty.
    const bool carriesNone = line.kind == TrafficKind::Probe || line.kind == TrafficKind::Confirmation;
    return carriesNone ? QStringLiteral("нет") : QString();
}

QString LetterText(char letter)
{
    // A NUL letter gives an empty string, which LineText pads to one space.
    return letter ? QString(QChar::fromLatin1(letter)) : QString();
}

QString LineText(const TrafficLine& line, std::optional<std::int64_t> intervalUs)
{
    // leftJustified pads but does not cut, so a field wider than its column pushes the later
    // columns right. The bytes column comes last and is never padded.
    return TimeText(line.time) + QLatin1Char(' ') + IntervalText(intervalUs).rightJustified(kIntervalWidth) +
           QLatin1String("  ") + DirectionText(line.direction) + QLatin1String("  ") +
           KindText(line.kind).leftJustified(kKindWidth) + QLatin1String("  ") +
           VerdictText(line).leftJustified(kVerdictWidth) + QLatin1String("  ") +
           LetterText(line.letter).leftJustified(1) + QLatin1String("  ") + LineBytesText(line);
}

QString LineBytesText(const TrafficLine& line)
{
    // A line with nothing cut shows its bytes alone. Otherwise the mark reports cutBytes after the
    // visible part.
    if (line.cutBytes == 0)
        return VisibleText(line.bytes);
    return VisibleText(line.bytes) +
           QStringLiteral(" … (запись обрезана, не показано байт: %1)").arg(static_cast<qulonglong>(line.cutBytes));
}

QString ByteSizeText(std::size_t bytes)
{
    constexpr std::size_t kKiB = 1024;
    // Picks the largest unit that divides the size exactly. 16777216 gives "16 МБ", 4096 gives "4
    // КБ", 1536 gives "1536 байт", and 0 gives "0 байт" because of the bytes > 0 test.
    if (bytes > 0 && bytes % (kKiB * kKiB) == 0)
        return QStringLiteral("%1 МБ").arg(static_cast<qulonglong>(bytes / (kKiB * kKiB)));
    if (bytes > 0 && bytes % kKiB == 0)
        return QStringLiteral("%1 КБ").arg(static_cast<qulonglong>(bytes / kKiB));
    return QStringLiteral("%1 байт").arg(static_cast<qulonglong>(bytes));
}

QString LineHeading()
{
    // "Время" is padded to 12, the length of "HH:MM:SS.mmm". "Напр." has the five characters of "→
    // РЗК", and "Б" fills the one-character letter column.
    return QStringLiteral("Время").leftJustified(12) + QLatin1Char(' ') +
           QStringLiteral("Интервал").rightJustified(kIntervalWidth) + QLatin1String("  ") + QStringLiteral("Напр.") +
           QLatin1String("  ") + QStringLiteral("Что").leftJustified(kKindWidth) + QLatin1String("  ") +
           QStringLiteral("КС").leftJustified(kVerdictWidth) + QLatin1String("  ") + QStringLiteral("Б") +
           QLatin1String("  ") + QStringLiteral("Текст");
}

bool WriteSession(QIODevice& out, const TrafficRing& ring, const LocalTime& savedAt)
{
    // Each piece is encoded to UTF-8 and written at once, and a short write counts as a failure.
    const auto put = [&out](const QString& text) {
        const QByteArray bytes = text.toUtf8();
        return out.write(bytes) == bytes.size();
    };
    QString heading = QStringLiteral("Монитор обмена ПрогРЗК, сохранено %1\n").arg(DateTimeText(savedAt));
    heading += QStringLiteral("Строк: %1, отброшено (предел %2 строк или %3): %4\n")
                   .arg(ring.Size())
                   .arg(ring.Capacity())
                   .arg(ByteSizeText(ring.ByteBound()))
                   .arg(ring.Dropped());
    heading += QLatin1Char('\n');
    heading += LineHeading();
    heading += QLatin1Char('\n');
    if (!put(heading))
        return false;
    // Only the numbers from First() to Total() are read, which are the lines the ring still keeps.
    for (std::uint64_t n = ring.First(); n < ring.Total(); ++n) {
        const TrafficLine& line = ring.At(n);
        std::optional<std::int64_t> interval;
        // The first kept line has no interval, since the line before it is gone. For later lines,
        // n-1 is at least First(), so At(n - 1) is a kept line.
        if (n > ring.First())
            interval = line.steadyUs - ring.At(n - 1).steadyUs;
        if (!put(LineText(line, interval) + QLatin1Char('\n')))
            return false;
    }
    return true;
}

bool TrafficFilter::Accepts(const TrafficLine& line) const
{
    // Direction::Both passes both checks.
    if (direction == Direction::Sent && line.direction != TrafficDirection::Sent)
        return false;
    if (direction == Direction::Received && line.direction != TrafficDirection::Received)
        return false;
    if (line.kind == TrafficKind::Chunk && !chunks)
        return false;
    // Chunks pass only when chunks is set. A letter of 0 accepts every letter. Otherwise the match
    // must be exact, so lines with no letter are hidden once a letter is chosen.
    return letter == 0 || line.letter == letter;
}

}  // namespace rzk
