// Line errors, modem lines and the event mask cannot be produced on a
// pseudo-terminal: their decoding is tested here as pure functions.
#include "serial/bcport.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

namespace rzk {
namespace {

// Each event in the table must map to exactly one mask bit and back, and the table as a whole must
// match the monitored mask.
TEST(SerialDecode, EventMaskFollowsTheEventTable)
{
    struct Row {
        TPortEvent event;
        std::uint32_t mask;
    };
    // Rows are not in bit order; each event owns a single bit, so a one-event set and its bit must
    // round-trip both ways.
    const Row rows[] = {{peRxChar, 0x0001}, {peTxEmpty, 0x0004}, {peRing, 0x0100},  {peCTS, 0x0008},
                        {peDSR, 0x0010},    {peRLSD, 0x0020},    {peError, 0x0080}, {peRx80Full, 0x0400}};
    // Collects every event from the table, for the union checks after the loop.
    TPortEvents all;
    for (const Row& r : rows) {
        EXPECT_EQ(EventsToMask(TPortEvents{r.event}), r.mask) << int(r.event);
        EXPECT_EQ(MaskToEvents(r.mask), TPortEvents{r.event}) << int(r.event);
        all.Include(r.event);
    }
    // If an event is added to the table but not to kMonitoredEventMask, or the other way round,
    // this check fails.
    EXPECT_EQ(EventsToMask(all), kMonitoredEventMask);
    EXPECT_EQ(MaskToEvents(0xFFFFFFFFu), all);  // bits outside the table are dropped
    // Bits that belong to no row give an empty set rather than some event.
    EXPECT_TRUE(MaskToEvents(0x0002 | 0x0040 | 0x0200 | 0x0800).Empty());
}

TEST(SerialDecode, LineErrorFlags)
{
    struct Row {
        std::uint32_t flags;
        TParity parity;
        TComErrors expected;
    };
    // The parity flag only counts when a parity mode is set. The combined row under paNone gives
    // frame and overrun only. The last row shows that bits outside the table add nothing, whatever
    // the parity.
    const Row rows[] = {
        {0x0008, paNone, {ceFrame}},
        {0x0004, paNone, {}},  // parity error while no parity is checked: nothing
        {0x0004, paEven, {ceRxParity}},
        {0x0004, paMark, {ceRxParity}},
        {0x0002, paNone, {ceOverrun}},
        {0x0010, paNone, {ceBreak}},
        {0x0400, paNone, {ceIO}},
        {0x8000, paNone, {ceMode}},
        {0x0001, paNone, {ceRxOver}},
        {0x0100, paNone, {ceTxFull}},
        {0x0008 | 0x0004 | 0x0002, paNone, {ceFrame, ceOverrun}},
        {0xFFFFFFFFu, paOdd, {ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull}},
        {0x0020 | 0x0040 | 0x0080 | 0x0200, paOdd, {}},
    };
    // The sets are compared through Bits(), and on failure the flags are printed in hex.
    for (const Row& r : rows)
        EXPECT_EQ(DecodeLineErrors(r.flags, r.parity).Bits(), r.expected.Bits()) << std::hex << r.flags;
}

TEST(SerialDecode, DriverCountersBecomeErrorFlagsAndModemEvents)
{
    // Each base field has a distinct nonzero value, so a wrong field pairing shows up as a wrong
    // result.
    const TLineCounters base{1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Row {
        // Plain function pointer: the row lambdas capture nothing, so they convert to it.
        void (*change)(TLineCounters&);
        std::uint32_t flags;
        TPortEvents events;
    };
    // Line-error counters map to flag bits and modem-line counters map to events. In the combined
    // row, frame rises by 3 and still yields the single bit 0x0008: what counts is that a counter
    // changed, not by how much.
    const Row rows[] = {
        {[](TLineCounters&) {}, 0, {}},
        {[](TLineCounters& c) { c.frame++; }, 0x0008, {}},
        {[](TLineCounters& c) { c.parity++; }, 0x0004, {}},
        {[](TLineCounters& c) { c.overrun++; }, 0x0002, {}},
        {[](TLineCounters& c) { c.brk++; }, 0x0010, {}},
        {[](TLineCounters& c) { c.bufOverrun++; }, 0x0001, {}},
        {[](TLineCounters& c) { c.cts++; }, 0, {peCTS}},
        {[](TLineCounters& c) { c.dsr++; }, 0, {peDSR}},
        {[](TLineCounters& c) { c.rng++; }, 0, {peRing}},
        {[](TLineCounters& c) { c.dcd++; }, 0, {peRLSD}},
        {[](TLineCounters& c) { c.cts += 2, c.dcd += 1, c.frame += 3; }, 0x0008, {peCTS, peRLSD}},
        // A counter that wrapped around still counts as a change.
        {[](TLineCounters& c) { c.dsr = -2147483647 - 1; }, 0, {peDSR}},
    };
    // Each row starts from a fresh copy of base, so changes from earlier rows never build up.
    for (size_t i = 0; i < std::size(rows); ++i) {
        TLineCounters now = base;
        rows[i].change(now);
        EXPECT_EQ(CountersToErrorFlags(base, now), rows[i].flags) << i;
        EXPECT_EQ(CountersToModemEvents(base, now), rows[i].events) << i;
    }
}

TEST(SerialDecode, ModemBits)
{
    EXPECT_TRUE(DecodeModemBits(0).Empty());
    EXPECT_EQ(DecodeModemBits(TIOCM_CTS), TModemLines{mlCTS});
    EXPECT_EQ(DecodeModemBits(TIOCM_DSR), TModemLines{mlDSR});
    EXPECT_EQ(DecodeModemBits(TIOCM_RNG), TModemLines{mlRing});
    EXPECT_EQ(DecodeModemBits(TIOCM_CAR), TModemLines{mlRLSD});
    // Output lines and the rest are not modem input lines.
    EXPECT_TRUE(DecodeModemBits(TIOCM_DTR | TIOCM_RTS | TIOCM_LE | TIOCM_ST | TIOCM_SR).Empty());
    // With every bit set, exactly the four input lines come back.
    EXPECT_EQ(DecodeModemBits(~0), (TModemLines{mlCTS, mlDSR, mlRing, mlRLSD}));
}

TEST(SerialDecode, BaudTableAndMessages)
{
    const int rates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                         19200, 38400, 56000, 57600, 115200, 128000, 256000};
    // br110 through br256000 must be consecutive from 0, so that rates[i] lines up with the
    // enumerator i.
    for (int i = 0; i <= br256000; ++i)
        EXPECT_EQ(BaudRateValue(static_cast<TBaudRate>(i)), rates[i]);
    // 15 is one past br256000 and maps to 0, not to a rate.
    EXPECT_EQ(BaudRateValue(static_cast<TBaudRate>(15)), 0);

    const char* texts[] = {"Попытка открыть несуществующий COM-порт",
                           "Порт занят другой программой",
                           "Ошибка записи в порт",
                           "Ошибка чтения из порта",
                           "Недопустимый параметр Async",
                           "Ошибка функции PurgeComm",
                           "Не удалось получить статус асинхронной операции",
                           "Ошибка функции SetCommState",
                           "Ошибка функции SetCommTimeouts",
                           "Ошибка функции SetupComm",
                           "Ошибка функции ClearCommError",
                           "Ошибка функции GetCommModemStatus",
                           "Ошибка функции EscapeCommFunction",
                           "Нельзя менять свойство, пока порт открыт",
                           "Ошибка обращения к системному реестру"};
    // Messages are numbered from 1 and texts from 0, hence i + 1.
    for (int i = 0; i < 15; ++i) {
        try {
            RaiseComError(static_cast<TComMessage>(i + 1));
            // Reached only if RaiseComError returned without throwing.
            ADD_FAILURE() << i;
        } catch (const EComPort& e) {
            EXPECT_STREQ(e.what(), texts[i]) << "message " << i + 1;
        }
    }
}

}  // namespace
}  // namespace rzk
