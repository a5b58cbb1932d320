#pragma once
// How the traffic monitor shows a line, and which lines it shows: the
// formatting and the filter, without widgets.
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

#include "link/traffic_ring.h"

class QIODevice;

namespace rzk {

// The bytes as text: Windows-1251 decoded; CR shown as "\r", LF as "\n", TAB
// as "\t", a backslash as "\\", every other byte without a printable
// character (control bytes, DEL, 0x98, the soft hyphen) as "\x" and two hex
// digits.
QString VisibleText(std::string_view bytes);

// "HH:MM:SS.mmm".
QString TimeText(const LocalTime& time);
// "YYYY-MM-DD HH:MM:SS".
QString DateTimeText(const LocalTime& time);
// The time since the previous line in seconds with milliseconds, "+0.150";
// empty when there is no previous line.
QString IntervalText(std::optional<std::int64_t> us);
// "→ РЗК" for what the program sent, "← РЗК" for what it received.
QString DirectionText(TrafficDirection direction);
// What the line is: "команда", "опрос теста", "ответ DEDAV", "фрагмент",
// "запрос at+gmm", "подтверждение", "кадр".
QString KindText(TrafficKind kind);
// The checksum verdict: "верна", "НЕВЕРНА", "нет" (the probe and the
// confirmation carry none); empty for sent lines and chunks.
QString VerdictText(const TrafficLine& line);
// The reply letter as text; empty for none.
QString LetterText(char letter);
// The line's bytes as VisibleText, and, when its text was cut, a mark that
// says how many bytes are not there.
QString LineBytesText(const TrafficLine& line);
// A size for the user: "16 МБ", "4 КБ", "1000 байт".
QString ByteSizeText(std::size_t bytes);

// One line as text, in columns: time, interval, direction, kind, verdict,
// letter, bytes (as copied and saved).
QString LineText(const TrafficLine& line, std::optional<std::int64_t> intervalUs);
// The column headings in the same layout.
QString LineHeading();

// The whole session as UTF-8 text, written to `out` line by line (the whole
// text is never held at once): a heading (when it was saved, how many lines
// are kept, the ring's bounds and how many lines were dropped), then every
// kept line, each with the time since the line before it. False when a
// write fails.
bool WriteSession(QIODevice& out, const TrafficRing& ring, const LocalTime& savedAt);

struct TrafficFilter {
    enum class Direction { Both, Sent, Received };
    Direction direction = Direction::Both;
    char letter = 0;      // 0: every line; otherwise only the lines of this reply letter
    bool chunks = false;  // the received chunks are shown too

    bool Accepts(const TrafficLine& line) const;
};

}  // namespace rzk
