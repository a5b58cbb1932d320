// How the traffic monitor shows a line and which lines its filter lets
// through, without widgets.
#include <gtest/gtest.h>

#include <QIODevice>
#include <QStringList>

#include "protocol/clock.h"
#include "ui/controls/qstring_print.h"
#include "ui/monitor/traffic_format.h"

namespace rzk::test {
namespace {

// Builds a line stamped with a fixed time of day, 09:05:07.042, so the column test can expect that
// text; the seventh field of LocalTime is milliseconds.
TrafficLine Line(TrafficDirection direction, TrafficKind kind, FrameVerdict verdict, char letter, std::string bytes)
{
    TrafficLine line;
    line.time = LocalTime{2026, 12, 12, 9, 5, 7, 42};
    line.direction = direction;
    line.kind = kind;
    line.verdict = verdict;
    line.letter = letter;
    line.bytes = std::move(bytes);
    return line;
}

TEST(VisibleText, LineBreaksAndControlBytesAreShownAndCyrillicIsDecoded)
{
    EXPECT_EQ(VisibleText("!RZSV5A\n"), QStringLiteral("!RZSV5A\\n"));
    EXPECT_EQ(VisibleText("at+gmm\r\n"), QStringLiteral("at+gmm\\r\\n"));
    // The length 7 keeps the NUL byte, which a plain literal would end at, and the split literal
    // stops "\0" from running into the next "7" as the octal escape "\07".
    EXPECT_EQ(VisibleText(std::string("1.14\0"
                                      "7B",
                                      7)),
              QStringLiteral("1.14\\x007B"));
    // Tab gets its named escape; the other control bytes, ESC and DEL here, are shown as \x with
    // two upper-case hex digits.
    EXPECT_EQ(VisibleText("a\tb\x1b\x7f"), QStringLiteral("a\\tb\\x1B\\x7F"));
    // A backslash of the text is doubled, so "\n" in the text is not a line feed.
    EXPECT_EQ(VisibleText("C:\\n"), QStringLiteral("C:\\\\n"));
    // Windows-1251: "Насос" and "№"; 0x98 has no character, 0xAD is the invisible soft hyphen.
    EXPECT_EQ(VisibleText("\xcd\xe0\xf1\xee\xf1 \xb9"), QStringLiteral("Насос №"));
    // A byte Windows-1251 leaves unassigned (0x98) or that would show as nothing (the soft hyphen)
    // is escaped rather than decoded.
    EXPECT_EQ(VisibleText("\x98\xad"), QStringLiteral("\\x98\\xAD"));
    EXPECT_EQ(VisibleText("<mode>1\r</mode>"), QStringLiteral("<mode>1\\r</mode>"));
    EXPECT_EQ(VisibleText(""), QString());
}

TEST(TrafficFormat, TimeIntervalDirectionKindVerdict)
{
    // TimeText pads milliseconds to three digits and leaves out the date; DateTimeText keeps the
    // date and drops the milliseconds.
    EXPECT_EQ(TimeText(LocalTime{2026, 1, 2, 3, 4, 5, 6}), QStringLiteral("03:04:05.006"));
    EXPECT_EQ(TimeText(LocalTime{2026, 1, 2, 23, 59, 59, 999}), QStringLiteral("23:59:59.999"));
    EXPECT_EQ(DateTimeText(LocalTime{2026, 1, 2, 3, 4, 5, 6}), QStringLiteral("2026-01-02 03:04:05"));
    EXPECT_EQ(IntervalText(std::nullopt), QString());
    EXPECT_EQ(IntervalText(0), QStringLiteral("+0.000"));
    // Intervals are in microseconds and rounded to the nearest millisecond: 150 400 µs gives
    // +0.150 and 150 600 µs gives +0.151; seconds are not capped at two digits.
    EXPECT_EQ(IntervalText(150'400), QStringLiteral("+0.150"));
    EXPECT_EQ(IntervalText(150'600), QStringLiteral("+0.151"));
    EXPECT_EQ(IntervalText(62'003'000), QStringLiteral("+62.003"));
    EXPECT_EQ(DirectionText(TrafficDirection::Sent), QStringLiteral("→ РЗК"));
    EXPECT_EQ(DirectionText(TrafficDirection::Received), QStringLiteral("← РЗК"));

    using D = TrafficDirection;
    using K = TrafficKind;
    using V = FrameVerdict;
    // Only received frames and probe-style lines get a verdict; frames show the checksum result,
    // while chunks and sent lines leave the column empty.
    EXPECT_EQ(VerdictText(Line(D::Received, K::Frame, V::Ok, 'V', "")), QStringLiteral("верна"));
    EXPECT_EQ(VerdictText(Line(D::Received, K::Frame, V::Wrong, 'V', "")), QStringLiteral("НЕВЕРНА"));
    EXPECT_EQ(VerdictText(Line(D::Received, K::Probe, V::None, 0, "")), QStringLiteral("нет"));
    EXPECT_EQ(VerdictText(Line(D::Received, K::Confirmation, V::None, 0, "")), QStringLiteral("нет"));
    EXPECT_EQ(VerdictText(Line(D::Received, K::Chunk, V::None, 0, "")), QString());
    EXPECT_EQ(VerdictText(Line(D::Sent, K::Command, V::None, 'V', "")), QString());
    EXPECT_EQ(KindText(K::Command), QStringLiteral("команда"));
    EXPECT_EQ(KindText(K::Poll), QStringLiteral("опрос теста"));
    EXPECT_EQ(KindText(K::ProbeAnswer), QStringLiteral("ответ DEDAV"));
    EXPECT_EQ(KindText(K::Probe), QStringLiteral("запрос at+gmm"));
    EXPECT_EQ(KindText(K::Confirmation), QStringLiteral("подтверждение"));
    EXPECT_EQ(KindText(K::Chunk), QStringLiteral("фрагмент"));
    EXPECT_EQ(KindText(K::Frame), QStringLiteral("кадр"));
}

TEST(TrafficFormat, ALineInColumns)
{
    const TrafficLine sent = Line(TrafficDirection::Sent, TrafficKind::Command, FrameVerdict::None, 'V', "!RZSV5A\n");
    // With no interval that column stays blank, and a sent command has no verdict, so only the
    // letter and the escaped bytes follow the kind.
    EXPECT_EQ(LineText(sent, std::nullopt),
              QStringLiteral("09:05:07.042            → РЗК  команда                 V  !RZSV5A\\n"));
    const TrafficLine wrong =
        Line(TrafficDirection::Received, TrafficKind::Frame, FrameVerdict::Wrong, 'C', "$RZSC0203");
    EXPECT_EQ(LineText(wrong, 151'000),
              QStringLiteral("09:05:07.042    +0.151  ← РЗК  кадр           НЕВЕРНА  C  $RZSC0203"));
    // The heading's "Текст" column starts where the bytes of a line start, so the heading and the
    // lines stay aligned.
    EXPECT_EQ(LineHeading().indexOf(QStringLiteral("Текст")), LineText(wrong, 0).indexOf(QLatin1Char('$')));
}

// A device that keeps what is written to it and counts the writes; it
// refuses writes once `room` bytes have been taken.
class WriteRecorder : public QIODevice {
public:
    // A room of -1 means no limit; the device opens itself write-only so WriteSession can write to
    // it at once.
    explicit WriteRecorder(qint64 room = -1) : room_(room) { open(QIODevice::WriteOnly); }
    QByteArray written;
    int writes = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // A write that would pass the room is refused whole with -1: nothing of it is kept and it
        // is not counted.
        if (room_ >= 0 && written.size() + size > room_)
            return -1;
        written.append(data, size);
        ++writes;
        return size;
    }

private:
    qint64 room_;
};

TEST(TrafficFormat, TheSessionIsWrittenLineByLineWithItsHeadingAndEveryKeptLine)
{
    FixedClock clock{LocalTime{2026, 12, 12, 10, 0, 0, 0}};
    // The ring keeps 3 lines, so of the four taps below the first is dropped, and the heading
    // reports 1 discarded.
    TrafficRing log(3);
    std::int64_t steady = 0;
    // Each tap reads the steady clock once and advances it by 100 000 µs, so the kept lines are
    // +0.100 apart. The first kept line shows no interval because the line before it was dropped.
    log.SetSteadyClock([&] { return steady += 100'000; });
    log.TapSent("!RZSV5A\n", SentKind::Command);
    log.TapSent("!RZSr7E\n", SentKind::Command);
    log.TapReceived("$RZSr1");
    // The frame's checksum "XX" is wrong, so it is shown as НЕВЕРНА. Its letter r comes after
    // "$RZS", and its line feed is not shown.
    log.TapQuiet("$RZSr1XX\n", BufferKind::Frame, false);

    WriteRecorder out;
    // The time passed here appears in the heading, while the lines keep the fixed clock's time.
    ASSERT_TRUE(WriteSession(out, log, LocalTime{2026, 12, 12, 10, 1, 2, 0}));
    // The layout the session has always been saved in; the heading names
    // both bounds of the ring. The first kept line has no line before it.
    EXPECT_EQ(QString::fromUtf8(out.written),
              QStringLiteral("Монитор обмена ПрогРЗК, сохранено 2026-12-12 10:01:02\n"
                             "Строк: 3, отброшено (предел 3 строк или 16 МБ): 1\n"
                             "\n"
                             "Время         Интервал  Напр.  Что            КС       Б  Текст\n"
                             "10:00:00.000            → РЗК  команда                 r  !RZSr7E\\n\n"
                             "10:00:00.000    +0.100  ← РЗК  фрагмент                   $RZSr1\n"
                             "10:00:00.000    +0.100  ← РЗК  кадр           НЕВЕРНА  r  $RZSr1XX\n"));
    // Written a line at a time, never as one text: the heading, then one
    // write for each line.
    EXPECT_EQ(out.writes, 1 + 3);

    // A device that fails part way: the failure is reported.
    for (const qint64 room : {qint64(0), qint64(150), out.written.size() - 1}) {
        // Rooms of 0, 150 and one byte short of the full text make the write fail before the
        // heading, part way through, and on the last line; each must be reported as a failure.
        WriteRecorder full(room);
        EXPECT_FALSE(WriteSession(full, log, LocalTime{2026, 12, 12, 10, 1, 2, 0})) << room;
    }
}

TEST(TrafficFormat, ACutLineSaysHowManyBytesAreNotThere)
{
    TrafficLine line = Line(TrafficDirection::Received, TrafficKind::Chunk, FrameVerdict::None, 0, "$RZ\r");
    EXPECT_EQ(LineBytesText(line), QStringLiteral("$RZ\\r"));
    // cutBytes counts bytes the ring did not keep; it adds a note with that count after the bytes
    // it did keep.
    line.cutBytes = 28'000;
    EXPECT_EQ(LineBytesText(line), QStringLiteral("$RZ\\r … (запись обрезана, не показано байт: 28000)"));
    EXPECT_TRUE(LineText(line, std::nullopt).endsWith(LineBytesText(line)));
    EXPECT_EQ(ByteSizeText(16 * 1024 * 1024), QStringLiteral("16 МБ"));
    EXPECT_EQ(ByteSizeText(4096), QStringLiteral("4 КБ"));
    // 1000 is not a multiple of 1024, so it stays in bytes, while 4096 and 16 MiB are shown as КБ
    // and МБ.
    EXPECT_EQ(ByteSizeText(1000), QStringLiteral("1000 байт"));
}

TEST(TrafficFilter, DirectionLetterAndChunks)
{
    using D = TrafficDirection;
    using K = TrafficKind;
    using V = FrameVerdict;
    const TrafficLine command = Line(D::Sent, K::Command, V::None, 'f', "!RZSf");
    const TrafficLine probeAnswer = Line(D::Sent, K::ProbeAnswer, V::None, 0, "DEDAV");
    const TrafficLine chunk = Line(D::Received, K::Chunk, V::None, 0, "$RZ");
    const TrafficLine frame = Line(D::Received, K::Frame, V::Ok, 'f', "$RZSf");
    const TrafficLine other = Line(D::Received, K::Frame, V::Wrong, 'c', "$RZSc");
    const TrafficLine probe = Line(D::Received, K::Probe, V::None, 0, "at+gmm");

    // A default filter takes both directions and any letter, but leaves out chunks until chunks is
    // set.
    TrafficFilter all;
    EXPECT_TRUE(all.Accepts(command));
    EXPECT_TRUE(all.Accepts(probeAnswer));
    EXPECT_FALSE(all.Accepts(chunk)) << "chunks are shown only when asked for";
    EXPECT_TRUE(all.Accepts(frame));
    EXPECT_TRUE(all.Accepts(probe));
    all.chunks = true;
    EXPECT_TRUE(all.Accepts(chunk));

    TrafficFilter sent;
    sent.direction = TrafficFilter::Direction::Sent;
    EXPECT_TRUE(sent.Accepts(command));
    EXPECT_TRUE(sent.Accepts(probeAnswer));
    EXPECT_FALSE(sent.Accepts(frame));
    EXPECT_FALSE(sent.Accepts(probe));

    TrafficFilter received;
    received.direction = TrafficFilter::Direction::Received;
    received.chunks = true;
    EXPECT_FALSE(received.Accepts(command));
    EXPECT_TRUE(received.Accepts(chunk));
    // The verdict does not filter: a frame with a wrong checksum still passes the received filter.
    EXPECT_TRUE(received.Accepts(other));

    // A letter keeps the command and its replies, nothing without a letter.
    TrafficFilter letter;
    letter.letter = 'f';
    letter.chunks = true;
    EXPECT_TRUE(letter.Accepts(command));
    EXPECT_TRUE(letter.Accepts(frame));
    EXPECT_FALSE(letter.Accepts(other));
    EXPECT_FALSE(letter.Accepts(chunk));
    // The chunk and the probe have letter 0, so a letter filter drops them even with chunks on.
    EXPECT_FALSE(letter.Accepts(probe));
    // The letter combines with the direction, so the filter then keeps only the received replies
    // with that letter.
    letter.direction = TrafficFilter::Direction::Received;
    EXPECT_FALSE(letter.Accepts(command));
    EXPECT_TRUE(letter.Accepts(frame));
}

}  // namespace
}  // namespace rzk::test
