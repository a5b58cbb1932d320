#pragma once
// Pure mappings of the port's properties onto what the kernel and the event
// thread work with: the rate table, the event mask and the delivery order,
// line-error and modem-line decoding, the termios of the line settings, the
// time-out rules of reads and writes, and how often an output queue that has
// not yet drained is looked at. No descriptor is touched here.
#include "serial/com_types.h"

#include <cstdint>
#include <optional>

namespace rzk {

class TComTimeouts;

// The rate in bit/s of each TBaudRate (110 ... 256000); 0 outside the table.
int BaudRateValue(TBaudRate rate);

// Event set <-> the event-mask bits of the port's event table (EV_RXCHAR 0x0001,
// EV_TXEMPTY 0x0004, EV_RING 0x0100, EV_CTS 0x0008, EV_DSR 0x0010,
// EV_RLSD 0x0020, EV_ERR 0x0080, EV_RX80FULL 0x0400); other bits are dropped.
std::uint32_t EventsToMask(TPortEvents events);
TPortEvents MaskToEvents(std::uint32_t mask);
constexpr std::uint32_t kMonitoredEventMask = 0x05BD;

// The fixed order in which one batch of events is delivered: line errors are
// decoded before the received-character count is taken.
inline constexpr TPortEvent kDeliveryOrder[] = {peError, peRxChar, peTxEmpty, peRing, peCTS, peDSR, peRLSD, peRx80Full};

// Line-error flags (CE_RXOVER 0x0001, CE_OVERRUN 0x0002, CE_RXPARITY 0x0004,
// CE_FRAME 0x0008, CE_BREAK 0x0010, CE_TXFULL 0x0100, CE_IOE 0x0400,
// CE_MODE 0x8000) -> TComErrors. A parity error counts only when the port
// checks parity.
constexpr std::uint32_t kLineErrorIO = 0x0400;  // CE_IOE: the device has gone
TComErrors DecodeLineErrors(std::uint32_t flags, TParity parity);
// Line-error flags (CE_...) for the counters that grew between two readings.
std::uint32_t CountersToErrorFlags(const TLineCounters& before, const TLineCounters& after);
// Modem-line events (peCTS, peDSR, peRing, peRLSD) for the counters that grew.
TPortEvents CountersToModemEvents(const TLineCounters& before, const TLineCounters& after);
// TIOCMGET bits (TIOCM_CTS, TIOCM_DSR, TIOCM_RNG, TIOCM_CAR) -> TModemLines.
TModemLines DecodeModemBits(int tiocmBits);

// The kernel's termios2, field for field (kept apart from <termios.h>, whose
// struct termios clashes with the kernel's).
struct TTermios {
    std::uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
    std::uint8_t line = 0;
    std::uint8_t cc[19] = {};
    std::uint32_t ispeed = 0, ospeed = 0;
};

// The line settings for the port's properties: raw 8-bit mode (no echo, no
// line editing, no signals, no CR/LF translation, no flow control), any rate
// of the table through BOTHER, receiver on, modem control lines ignored,
// DTR and RTS dropped when the device is released by any path (HUPCL).
// Parity is generated and checked by the UART, but a byte received with a
// parity or framing error is handed over as it was received (no INPCK): the
// error reaches the program through the driver's counters, not as a NUL.
// The descriptor is read as VMIN 1, VTIME 0. Empty when the OS would refuse
// the combination (one and a half stop bits need 5 data bits, two stop bits
// refuse them).
std::optional<TTermios> LineTermios(TBaudRate rate, TByteSize size, TParity parity, TStopBits stop);

// How long one character takes on the line, start and stop bits included, in
// microseconds (rounded up).
int CharTimeUs(TBaudRate rate, TByteSize size, TParity parity, TStopBits stop);

// The read time-out rules for one read of `count` bytes.
struct TReadPlan {
    bool atOnce = false;           // returns at once with what has arrived
    bool firstByteOnly = false;    // returns as soon as anything has arrived
    bool limited = false;          // a total time-out ends the read
    std::uint32_t totalMs = 0;     // the total time-out (when limited)
    std::uint32_t intervalMs = 0;  // the longest gap between two bytes; 0 none
    bool operator==(const TReadPlan&) const = default;
};
TReadPlan ReadPlanFor(const TComTimeouts& timeouts, int count);

// The write time-out rule for one write of `count` bytes: the bytes must have
// left the port within the total (multiplier × count + constant), or the
// write fails; both 0 means no limit.
struct TWritePlan {
    bool limited = false;
    std::uint32_t totalMs = 0;
    bool operator==(const TWritePlan&) const = default;
};
TWritePlan WritePlanFor(const TComTimeouts& timeouts, int count);

// When to look again at an output queue that still holds `queuedNow` bytes.
// While it drains: the time those bytes need on the line, plus a
// millisecond. When it has not shrunk since the last look (`queuedBefore`,
// -1 for the first look after a write): twice the last wait, so that a device
// that has stopped taking data costs a few looks, never a loop. Never more
// than kOutputCheckMaxMs.
constexpr int kOutputCheckMaxMs = 2000;
int NextOutputCheckMs(int queuedBefore, int queuedNow, int lastWaitMs, int charTimeUs);

}  // namespace rzk
