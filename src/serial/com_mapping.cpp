// termios2 constants from the kernel's headers; must not meet <termios.h>.
#include "serial/com_mapping.h"

#include "serial/bcport.h"

#include <algorithm>
#include <asm/termbits.h>
#include <iterator>
#include <sys/ioctl.h>

namespace rzk {

// The rate is looked up by the enum's value in a 15-entry table. Any value outside it yields 0,
// which LineAccepted takes as a refusal and CharTimeUs clamps to 1 bit/s.
int BaudRateValue(TBaudRate rate)
{
    static const int table[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                19200, 38400, 56000, 57600, 115200, 128000, 256000};
    const auto i = static_cast<unsigned>(rate);
    return i < std::size(table) ? table[i] : 0;
}

namespace {

struct EventBit {
    TPortEvent event;
    std::uint32_t mask;
};
// Both EventsToMask and MaskToEvents walk this one table, so a bit not listed is dropped both
// ways. The eight masks add up to 0x05BD, the value of kMonitoredEventMask.
constexpr EventBit kEventBits[] = {
    {peRxChar, 0x0001}, {peTxEmpty, 0x0004}, {peRing, 0x0100},  {peCTS, 0x0008},
    {peDSR, 0x0010},    {peRLSD, 0x0020},    {peError, 0x0080}, {peRx80Full, 0x0400},
};

// CE_IOE takes its value from kLineErrorIO so that the header's constant and this decoder cannot
// drift apart.
constexpr std::uint32_t CE_RXOVER = 0x0001, CE_OVERRUN = 0x0002, CE_RXPARITY = 0x0004, CE_FRAME = 0x0008,
                        CE_BREAK = 0x0010, CE_TXFULL = 0x0100, CE_IOE = kLineErrorIO, CE_MODE = 0x8000;

}  // namespace

std::uint32_t EventsToMask(TPortEvents events)
{
    std::uint32_t mask = 0;
    for (const auto& b : kEventBits)
        if (events.Contains(b.event))
            mask |= b.mask;
    return mask;
}

TPortEvents MaskToEvents(std::uint32_t mask)
{
    TPortEvents events;
    for (const auto& b : kEventBits)
        if (mask & b.mask)
            events.Include(b.event);
    return events;
}

// Each flag maps to one error independently, so several can be reported at once. For example,
// flags 0x000C with paNone give only ceFrame: the parity bit is ignored because the port does not
// check parity.
TComErrors DecodeLineErrors(std::uint32_t flags, TParity parity)
{
    TComErrors errors;
    if (flags & CE_FRAME)
        errors.Include(ceFrame);
    if ((flags & CE_RXPARITY) && parity != paNone)
        errors.Include(ceRxParity);
    if (flags & CE_OVERRUN)
        errors.Include(ceOverrun);
    if (flags & CE_BREAK)
        errors.Include(ceBreak);
    if (flags & CE_IOE)
        errors.Include(ceIO);
    if (flags & CE_MODE)
        errors.Include(ceMode);
    if (flags & CE_RXOVER)
        errors.Include(ceRxOver);
    if (flags & CE_TXFULL)
        errors.Include(ceTxFull);
    return errors;
}

// The counters are compared with != rather than >, so a counter that has wrapped still registers.
// Only the five counter-backed flags can come out of here; CE_IOE, CE_MODE and CE_TXFULL are never
// set.
std::uint32_t CountersToErrorFlags(const TLineCounters& before, const TLineCounters& after)
{
    std::uint32_t flags = 0;
    if (after.frame != before.frame)
        flags |= CE_FRAME;
    if (after.parity != before.parity)
        flags |= CE_RXPARITY;
    if (after.overrun != before.overrun)
        flags |= CE_OVERRUN;
    if (after.brk != before.brk)
        flags |= CE_BREAK;
    if (after.bufOverrun != before.bufOverrun)
        flags |= CE_RXOVER;
    return flags;
}

// Any change of a modem-line counter between the two readings yields the matching event. A line
// that toggled twice still yields a single event.
TPortEvents CountersToModemEvents(const TLineCounters& before, const TLineCounters& after)
{
    TPortEvents events;
    if (after.cts != before.cts)
        events.Include(peCTS);
    if (after.dsr != before.dsr)
        events.Include(peDSR);
    if (after.rng != before.rng)
        events.Include(peRing);
    if (after.dcd != before.dcd)
        events.Include(peRLSD);
    return events;
}

TModemLines DecodeModemBits(int bits)
{
    TModemLines lines;
    if (bits & TIOCM_CTS)
        lines.Include(mlCTS);
    if (bits & TIOCM_DSR)
        lines.Include(mlDSR);
    if (bits & TIOCM_RNG)
        lines.Include(mlRing);
    if (bits & TIOCM_CAR)
        lines.Include(mlRLSD);
    return lines;
}

namespace {

// Refuses a rate outside the table and any enum value past the last member, so the sizes[] index
// in LineTermios stays within 0..3.
bool LineAccepted(TBaudRate rate, TByteSize size, TParity parity, TStopBits stop)
{
    if (BaudRateValue(rate) == 0 || size > bs8 || parity > paSpace || stop > sb2)
        return false;
    // One and a half stop bits exist only with 5 data bits; two stop bits not with them.
    return !(stop == sb1_5 && size != bs5) && !(stop == sb2 && size == bs5);
}

}  // namespace

std::optional<TTermios> LineTermios(TBaudRate rate, TByteSize size, TParity parity, TStopBits stop)
{
    // cc must have NCCS entries from <asm/termbits.h>, or TTermios would not match the kernel's
    // termios2 layout that the ioctl fills.
    static_assert(sizeof(TTermios::cc) == NCCS);
    if (!LineAccepted(rate, size, parity, stop))
        return std::nullopt;
    TTermios t;
    // Input, output and local modes stay empty: raw bytes both ways.
    t.cflag = CREAD | CLOCAL | HUPCL | BOTHER | (BOTHER << IBSHIFT);
    // This table is indexed by TByteSize (bs5..bs8 as 0..3), the same order CharTimeUs relies on
    // when it adds 5 to get the data bits.
    static constexpr std::uint32_t sizes[] = {CS5, CS6, CS7, CS8};
    t.cflag |= sizes[size];
    switch (parity) {
    case paOdd:
        t.cflag |= PARENB | PARODD;
        break;
    case paEven:
        t.cflag |= PARENB;
        break;
    case paMark:
        // Together with PARENB, CMSPAR makes the parity bit fixed: with PARODD it is always 1
        // (mark), and without PARODD it is always 0 (space).
        t.cflag |= PARENB | CMSPAR | PARODD;
        break;
    case paSpace:
        t.cflag |= PARENB | CMSPAR;
        break;
    case paNone:
        break;
    }
    if (stop != sb1)
        t.cflag |= CSTOPB;  // with 5 data bits the UART sends one and a half
    // VMIN 1: on the non-blocking descriptor an empty queue reads as EAGAIN,
    // so a read of 0 bytes means the device has hung up.
    t.cc[VMIN] = 1;
    // VTIME 0 means the kernel runs no inter-byte timer, so the read time-outs are left to the
    // TReadPlan rules.
    t.cc[VTIME] = 0;
    // Because BOTHER is set for both directions, the kernel takes these fields as plain bit rates
    // rather than B-constants.
    t.ispeed = t.ospeed = static_cast<std::uint32_t>(BaudRateValue(rate));
    return t;
}

// Worked example for 9600 bit/s, 8N1: 2 + 16 + 0 + 2 = 20 half bits, and (20,000,000 + 19,199) /
// 19,200 = 1042 µs. That is the port's default charTimeUs_.
int CharTimeUs(TBaudRate rate, TByteSize size, TParity parity, TStopBits stop)
{
    const long long bps = std::max(BaudRateValue(rate), 1);
    // In half bits: start, data, parity, stop (1, 1.5 or 2).
    const long long halfBits = 2 + 2 * (static_cast<int>(size) + 5) + (parity != paNone ? 2 : 0) +
                               (stop == sb1     ? 2
                                : stop == sb1_5 ? 3
                                                : 4);
    return static_cast<int>((halfBits * 1000000 + 2 * bps - 1) / (2 * bps));
}

namespace {

constexpr std::uint64_t kAllOnes = 0xFFFFFFFFu;

// The arithmetic is done in 64 bits so the product cannot overflow, and the result is capped at
// 0xFFFFFFFF. A negative count is treated as 0. With the default write values and 20 bytes, the
// total is 100 × 20 + 1000 = 3000 ms.
std::uint32_t Total(std::uint64_t multiplier, std::uint64_t constant, int count)
{
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(multiplier * static_cast<std::uint64_t>(std::max(count, 0)) + constant, kAllOnes));
}

}  // namespace

TReadPlan ReadPlanFor(const TComTimeouts& timeouts, int count)
{
    const std::uint64_t interval = TComTimeouts::AsDword(timeouts.ReadInterval());
    const std::uint64_t multiplier = TComTimeouts::AsDword(timeouts.ReadTotalMultiplier());
    const std::uint64_t constant = TComTimeouts::AsDword(timeouts.ReadTotalConstant());
    TReadPlan plan;
    // The default read time-outs (-1, 0, 0) do not reach this branch. They yield limited false and
    // atOnce true, so such a read returns at once.
    if (interval == kAllOnes && multiplier == kAllOnes && constant != 0 && constant != kAllOnes) {
        // Wait up to the constant for the first byte, then return with what has come.
        plan.firstByteOnly = true;
        plan.limited = true;
        plan.totalMs = static_cast<std::uint32_t>(constant);
        return plan;
    }
    plan.limited = multiplier != 0 || constant != 0;
    plan.totalMs = plan.limited ? Total(multiplier, constant, count) : 0;
    plan.atOnce = interval == kAllOnes && !plan.limited;
    plan.intervalMs = interval == kAllOnes ? 0 : static_cast<std::uint32_t>(interval);
    return plan;
}

TWritePlan WritePlanFor(const TComTimeouts& timeouts, int count)
{
    const std::uint64_t multiplier = TComTimeouts::AsDword(timeouts.WriteTotalMultiplier());
    const std::uint64_t constant = TComTimeouts::AsDword(timeouts.WriteTotalConstant());
    TWritePlan plan;
    plan.limited = multiplier != 0 || constant != 0;
    plan.totalMs = plan.limited ? Total(multiplier, constant, count) : 0;
    return plan;
}

// For the first look after a write (queuedBefore -1), 100 bytes at 1042 µs take (104,200 + 999) /
// 1000 + 1 = 105 ms. If the queue has not shrunk at the next look, the wait doubles to 210 ms,
// then 420 ms, and so on, up to 2000 ms.
int NextOutputCheckMs(int queuedBefore, int queuedNow, int lastWaitMs, int charTimeUs)
{
    if (queuedBefore >= 0 && queuedNow >= queuedBefore && lastWaitMs > 0)
        return std::min(2 * lastWaitMs, kOutputCheckMaxMs);  // nothing left: back off
    // Negative inputs are clamped, so an empty queue still gives a 1 ms wait rather than 0.
    const long long us = static_cast<long long>(std::max(queuedNow, 0)) * std::max(charTimeUs, 1);
    const long long ms = (us + 999) / 1000 + 1;
    return static_cast<int>(std::clamp<long long>(ms, 1, kOutputCheckMaxMs));
}

}  // namespace rzk
