// TBComPort on Linux.
//
// How the component's device operations map onto a Linux tty:
// - Port: a bare name ("ttyUSB0", "COM2") is "/dev/" + name; a name beginning
//   with "/" is the device's path as given.
// - Open: open(O_RDWR | O_NOCTTY | O_NONBLOCK). ENOENT/ENXIO/ENODEV/ENOTDIR/
//   EISDIR raise "Попытка открыть несуществующий COM-порт"; EBUSY (another
//   holder's TIOCEXCL) raises "Порт занят другой программой". Then the
//   exclusive hold is taken before termios is touched: flock(LOCK_EX|LOCK_NB)
//   (refused for root too: "Порт занят другой программой") and TIOCEXCL (keeps
//   out other, non-root openers). Close releases both (TIOCNXCL, LOCK_UN).
//   A port the user may not open (EACCES/EPERM: permissions, not in "dialout")
//   is an unexplained refusal and raises "Ошибка функции SetupComm", the
//   component's message for any refusal it cannot explain: it names no false
//   cause (the port is neither missing nor held by another program).
// - SetupComm: Linux has no settable driver queues. InBufSize is the size of
//   the component's own input queue (the event thread moves received bytes
//   into it; it stops taking bytes while the queue is full, so the kernel's
//   buffer holds the rest and the sender is flow-controlled by the kernel).
//   OutBufSize is kept but has nothing to size. A negative size is refused.
// - SetCommState: termios2 (see tty_settings.cpp) in raw 8-bit mode: every
//   byte 0x00..0xFF passes unchanged both ways, no echo, no CR/LF translation,
//   no flow control; any rate of TBaudRate is set with BOTHER. Stop bits: sb1
//   one, sb2 two (CSTOPB), sb1_5 is CSTOPB with 5 data bits (the UART sends
//   one and a half); sb1_5 with 6..8 data bits and sb2 with 5 data bits are
//   refused, as the OS refuses them. DTR and RTS are raised with the settings.
// - Time-outs: kept by the component and applied to each transfer. Read:
//   ReadInterval all ones with both read totals 0 returns at once with what
//   has arrived; all ones with multiplier all ones and a constant waits up to
//   the constant for the first byte; otherwise the total (multiplier × count +
//   constant, none when both are 0) and the interval between bytes (none when
//   0) end the read. Write: the bytes are handed to the kernel's output queue;
//   when it will not take them in WriteTotalMultiplier × count +
//   WriteTotalConstant ms (no limit when both are 0) the write fails with
//   "Ошибка записи в порт".
// - ClearCommError: BytesWaiting is the component's input queue plus the
//   kernel's (FIONREAD). Line errors come from the driver's counters
//   (TIOCGICOUNT: frame, parity, overrun, break, buffer overrun) compared with
//   the last reading, which is then advanced ("cleared"); a lost device adds
//   CE_IOE once.
// - GetCommModemStatus: TIOCMGET. EscapeCommFunction: TIOCMBIS/TIOCMBIC.
//   Pseudo-terminals and some USB gadgets have no modem lines (ENOTTY,
//   EINVAL): ModemLines is then empty and DTR/RTS do nothing, without error.
//   While closing, a device that has gone (EIO) is not an error either.
// - PurgeComm: AbortTransfers makes every transfer begun before it fail when
//   awaited; the event thread's exit clears both queues (tcflush TCIOFLUSH
//   and the input queue).
// - Events (TComThread): one thread per open port waits in poll() on the
//   device, a stop eventfd and a wake eventfd, never by polling in a loop.
//   Received bytes are moved into the input queue, so "a character arrived" is
//   an edge, as on the original platform: bytes nobody reads never wake the
//   thread again. peRx80Full when the queue passes 80 % of its size;
//   peTxEmpty when a finished write has left the kernel's output queue
//   (TIOCOUTQ, re-checked after the time the remaining bytes need at the line
//   rate); peError, peCTS, peDSR, peRLSD, peRing from the driver's counters,
//   looked at on each wake-up (Linux offers no wait on modem lines that can
//   share poll(), so their changes are reported with the next wake-up).
// - A lost device (the pty's other side closed, a USB adapter pulled): the
//   thread takes what is left, delivers it and a line error ceIO once, and
//   ends. Bytes already received stay readable; writes fail with "Ошибка
//   записи в порт", reads of an empty queue with "Ошибка чтения из порта";
//   Close works and a later Open starts afresh.
#include "serial/bcport.h"

#include "serial/tty_settings.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <iostream>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace rzk {

// ---------------------------------------------------------------- messages

const char* ComMessageText(TComMessage message)
{
    switch (message) {
    case TComMessage::NoSuchPort:
        return "Попытка открыть несуществующий COM-порт";
    case TComMessage::PortBusy:
        return "Порт занят другой программой";
    case TComMessage::WriteError:
        return "Ошибка записи в порт";
    case TComMessage::ReadError:
        return "Ошибка чтения из порта";
    case TComMessage::BadAsync:
        return "Недопустимый параметр Async";
    case TComMessage::PurgeComm:
        return "Ошибка функции PurgeComm";
    case TComMessage::AsyncStatus:
        return "Не удалось получить статус асинхронной операции";
    case TComMessage::SetCommState:
        return "Ошибка функции SetCommState";
    case TComMessage::SetCommTimeouts:
        return "Ошибка функции SetCommTimeouts";
    case TComMessage::SetupComm:
        return "Ошибка функции SetupComm";
    case TComMessage::ClearCommError:
        return "Ошибка функции ClearCommError";
    case TComMessage::GetCommModemStatus:
        return "Ошибка функции GetCommModemStatus";
    case TComMessage::EscapeCommFunction:
        return "Ошибка функции EscapeCommFunction";
    case TComMessage::PropertyWhileOpen:
        return "Нельзя менять свойство, пока порт открыт";
    case TComMessage::Registry:
        return "Ошибка обращения к системному реестру";
    }
    return "";
}

void RaiseComError(TComMessage message)
{
    throw EComPort(ComMessageText(message));
}

// ------------------------------------------------------------ error report

namespace {

std::mutex& ReporterMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& Reporter()
{
    static std::function<void(const std::string&)> reporter;
    return reporter;
}

void CallReporter(const std::string& message)
{
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard lock(ReporterMutex());
        reporter = Reporter();
    }
    try {
        if (reporter)
            reporter(message);
        else
            std::cerr << "ПрогРЗК: " << message << std::endl;
    } catch (...) {
        std::cerr << "ПрогРЗК: " << message << std::endl;
    }
}

}  // namespace

void SetPortErrorReporter(std::function<void(const std::string&)> reporter)
{
    std::lock_guard lock(ReporterMutex());
    Reporter() = std::move(reporter);
}

void ReportPortError(const std::string& message)
{
    // Queued, so the report (which may show a modal box) runs on the UI thread
    // after the delivery in progress has returned.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [message] { CallReporter(message); }, Qt::QueuedConnection);
    else
        CallReporter(message);
}

// ------------------------------------------------------- pure conversions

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
constexpr EventBit kEventBits[] = {
    {peRxChar, 0x0001}, {peTxEmpty, 0x0004}, {peRing, 0x0100},  {peCTS, 0x0008},
    {peDSR, 0x0010},    {peRLSD, 0x0020},    {peError, 0x0080}, {peRx80Full, 0x0400},
};

// The fixed order of delivery: errors are decoded before the count is taken.
constexpr TPortEvent kDeliveryOrder[] = {peError, peRxChar, peTxEmpty, peRing, peCTS, peDSR, peRLSD, peRx80Full};

constexpr std::uint32_t CE_RXOVER = 0x0001, CE_OVERRUN = 0x0002, CE_RXPARITY = 0x0004, CE_FRAME = 0x0008,
                        CE_BREAK = 0x0010, CE_TXFULL = 0x0100, CE_IOE = 0x0400, CE_MODE = 0x8000;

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

bool ReadCounters(int fd, TLineCounters& c)
{
    serial_icounter_struct ic{};
    if (ioctl(fd, TIOCGICOUNT, &ic) != 0)
        return false;
    c.cts = ic.cts;
    c.dsr = ic.dsr;
    c.rng = ic.rng;
    c.dcd = ic.dcd;
    c.frame = ic.frame;
    c.overrun = ic.overrun;
    c.parity = ic.parity;
    c.brk = ic.brk;
    c.bufOverrun = ic.buf_overrun;
    return true;
}

// The device offers no modem lines (pseudo-terminal, some USB gadgets).
bool NotSupported(int err)
{
    return err == ENOTTY || err == EINVAL;
}

// The device has gone away under an open port.
bool DeviceGone(int err)
{
    return err == EIO || err == ENXIO || err == ENODEV;
}

void Signal(int efd)
{
    if (efd >= 0)
        eventfd_write(efd, 1);
}

void Drain(int efd)
{
    eventfd_t v;
    if (efd >= 0)
        eventfd_read(efd, &v);
}

using Clock = std::chrono::steady_clock;

int MsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace

// ------------------------------------------------------------ TComTimeouts

void TComTimeouts::Assign(const TComTimeouts& source)
{
    readInterval_ = source.readInterval_;
    readTotalMultiplier_ = source.readTotalMultiplier_;
    readTotalConstant_ = source.readTotalConstant_;
    writeTotalMultiplier_ = source.writeTotalMultiplier_;
    writeTotalConstant_ = source.writeTotalConstant_;
}

void TComTimeouts::Set(int& field, int value)
{
    if (field == value)
        return;
    field = value;
    if (owner_)
        owner_->UpdateTimeouts();
}

// ---------------------------------------------------------- TransferRecord

TransferRecord* NewTransfer()
{
    return new TransferRecord();
}

void FreeTransfer(TransferRecord*& transfer)
{
    delete transfer;
    transfer = nullptr;
}

// -------------------------------------------------------------- hand-off

// One batch handed from the event thread to the UI thread (smThreadSync).
// The event thread posts it and waits; the UI thread runs it from its event
// loop, or Close runs it in place while it stops the thread.
struct TComHandOff {
    enum State { Idle, Posted, Running, Done };
    std::mutex m;
    std::condition_variable cv;
    State state = Idle;
    bool stop = false;
    bool servedByClose = false;
    TPortEvents events;
    std::uint64_t session = 0;

    void Serve(TBComPort* port, bool byClose)
    {
        TPortEvents ev;
        std::uint64_t ses;
        {
            std::lock_guard lock(m);
            if (state != Posted)
                return;
            state = Running;
            servedByClose = byClose;
            ev = events;
            ses = session;
        }
        port->DeliverEvents(ev, ses);
        {
            std::lock_guard lock(m);
            state = Done;
        }
        cv.notify_all();
    }
};

// ------------------------------------------------------------- TComThread

class TComThread : public std::enable_shared_from_this<TComThread> {
public:
    TComThread(TBComPort* port, int fd, std::uint64_t session, bool counters)
        : port_(port), fd_(fd), session_(session), countersSupported_(counters),
          handOff_(std::make_shared<TComHandOff>())
    {
        stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopFd_ < 0)
            RaiseComError(TComMessage::SetupComm);
        if (countersSupported_)
            countersSupported_ = ReadCounters(fd_, counters_);
    }
    ~TComThread()
    {
        if (thread_.joinable())
            thread_.detach();
        if (stopFd_ >= 0)
            close(stopFd_);
    }

    void Start()
    {
        // The body waits until thread_ holds it, so that a handler on this
        // thread that closes the port finds the thread it runs on.
        std::promise<void> assigned;
        thread_ = std::thread([self = shared_from_this(), ready = assigned.get_future()] {
            ready.wait();
            self->Execute();
        });
        assigned.set_value();
    }

    // Tells the thread to end and waits for it. A hand-off the thread is
    // waiting on runs here first, so Close never deadlocks with it.
    void Stop()
    {
        {
            std::lock_guard lock(handOff_->m);
            handOff_->stop = true;
        }
        handOff_->cv.notify_all();
        Signal(stopFd_);
        if (!thread_.joinable())
            return;
        if (std::this_thread::get_id() == thread_.get_id()) {
            // Closed by a handler running on the event thread (smNone): the
            // thread ends by itself once the handler returns.
            detached_ = true;
            thread_.detach();
            return;
        }
        handOff_->Serve(port_, true);
        thread_.join();
    }

    TPortEvents PendingEvents;

private:
    bool StopRequested()
    {
        std::lock_guard lock(handOff_->m);
        return handOff_->stop;
    }

    // Hands one batch to the handlers by the port's SyncMethod; false when the
    // thread is to end.
    bool HandOver(TPortEvents events)
    {
        PendingEvents = events;
        const TSyncMethod sync = port_->syncMethod_;
        if (sync == smWindowSync) {
            for (TPortEvent e : kDeliveryOrder)
                if (events.Contains(e))
                    port_->PostEvent(e, session_);
            return !StopRequested();
        }
        if (sync == smNone || !QCoreApplication::instance()) {
            port_->DeliverEvents(events, session_);
            return !StopRequested() && !detached_;
        }
        auto h = handOff_;
        {
            std::lock_guard lock(h->m);
            if (h->stop)
                return false;
            h->state = TComHandOff::Posted;
            h->events = events;
            h->session = session_;
            h->servedByClose = false;
        }
        TBComPort* port = port_;
        QMetaObject::invokeMethod(
            port, [h, port] { h->Serve(port, false); }, Qt::QueuedConnection);
        std::unique_lock lock(h->m);
        // Wait until the handlers have run. When a handler closes the port
        // (the batch is running on the UI thread and Close is waiting for this
        // thread) the thread leaves at once.
        h->cv.wait(lock, [&] {
            return h->state == TComHandOff::Done || (h->stop && h->state == TComHandOff::Running && !h->servedByClose);
        });
        if (h->state == TComHandOff::Done)
            h->state = TComHandOff::Idle;
        return !h->stop;
    }

    void Execute() noexcept
    {
        try {
            Loop();
        } catch (const std::exception& e) {
            ReportPortError(e.what());
        } catch (...) {
            ReportPortError("Ошибка потока событий порта");
        }
    }

    int DrainMs(int queued) const
    {
        const int baud = std::max(BaudRateValue(port_->baudRate_), 110);
        const long long ms = static_cast<long long>(queued) * 12 * 1000 / baud + 1;
        return static_cast<int>(std::min<long long>(ms, 60000));
    }

    void Loop()
    {
        bool hungUp = false;
        bool txWatch = false;
        TPortEvents events;
        for (;;) {
            int timeout = -1;
            if (txWatch) {
                int queued = 0;
                if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) {
                    txWatch = false;
                    events.Include(peTxEmpty);
                } else {
                    timeout = DrainMs(queued);
                }
            }
            if (!events.Empty()) {
                if (!HandOver(events))
                    break;
                events = {};
                continue;
            }
            bool room;
            {
                std::lock_guard lock(port_->inputMutex_);
                room = static_cast<int>(port_->input_.size()) < port_->InputCapacity();
            }
            pollfd fds[3] = {{stopFd_, POLLIN, 0}, {port_->wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
            if (!hungUp && room)
                fds[2].fd = fd_;  // a lost device would report POLLHUP for ever: leave it out
            const int r = poll(fds, 3, timeout);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                break;  // a failed wait ends the thread
            }
            if (fds[0].revents)
                break;
            if (fds[1].revents) {
                Drain(port_->wakeFd_);
                if (port_->txPending_.exchange(false))
                    txWatch = true;
            }
            if (fds[2].revents) {
                bool gone = false, crossed = false;
                if (port_->FillInput(&gone, &crossed) > 0)
                    events.Include(peRxChar);
                if (crossed)
                    events.Include(peRx80Full);
                if (gone) {
                    hungUp = true;
                    {
                        std::lock_guard lock(port_->inputMutex_);
                        port_->pendingErrorFlags_ |= CE_IOE;
                    }
                    events.Include(peError);
                }
            }
            if (countersSupported_ && !hungUp) {
                TLineCounters now;
                if (ReadCounters(fd_, now)) {
                    const TPortEvents modem = CountersToModemEvents(counters_, now);
                    for (TPortEvent e : {peCTS, peDSR, peRing, peRLSD})
                        if (modem.Contains(e))
                            events.Include(e);
                    if (CountersToErrorFlags(counters_, now) != 0)
                        events.Include(peError);
                    counters_ = now;
                }
            }
            if (!events.Empty()) {
                if (!HandOver(events))
                    break;
                events = {};
            }
            if (hungUp)
                return;  // ends quietly; what was received stays readable
        }
        if (detached_)
            return;
        // Way out: clear both queues.
        tcflush(fd_, TCIOFLUSH);
        std::lock_guard lock(port_->inputMutex_);
        port_->input_.clear();
    }

    TBComPort* port_;
    int fd_;
    std::uint64_t session_;
    bool countersSupported_;
    TLineCounters counters_;
    int stopFd_ = -1;
    std::shared_ptr<TComHandOff> handOff_;
    std::thread thread_;
    std::atomic<bool> detached_{false};
};

// -------------------------------------------------------------- TBComPort

TBComPort::TBComPort(QObject* owner) : QObject(owner), timeouts_(this) {}

TBComPort::~TBComPort()
{
    try {
        Close();
    } catch (...) {
        // Closing failed half-way: take the device down regardless.
        closing_ = true;
        if (auto t = std::move(thread_))
            t->Stop();
        TearDownDevice();
        isOpen_ = false;
    }
}

std::string TBComPort::DevicePath(const std::string& port)
{
    if (!port.empty() && port[0] == '/')
        return port;
    return "/dev/" + port;
}

void TBComPort::SetBaudRate(TBaudRate value)
{
    if (value == baudRate_)
        return;
    baudRate_ = value;
    UpdateLineSettings();
}

void TBComPort::SetByteSize(TByteSize value)
{
    if (value == byteSize_)
        return;
    byteSize_ = value;
    UpdateLineSettings();
}

void TBComPort::SetParity(TParity value)
{
    if (value == parity_)
        return;
    parity_ = value;
    UpdateLineSettings();
}

void TBComPort::SetStopBits(TStopBits value)
{
    if (value == stopBits_)
        return;
    stopBits_ = value;
    UpdateLineSettings();
}

void TBComPort::SetInBufSize(int value)
{
    if (value == inBufSize_)
        return;
    if (value > 0 && value % 2 != 0)
        --value;
    inBufSize_ = value;
    UpdateBufferSizes();
}

void TBComPort::SetOutBufSize(int value)
{
    if (value == outBufSize_)
        return;
    if (value > 0 && value % 2 != 0)
        --value;
    outBufSize_ = value;
    UpdateBufferSizes();
}

void TBComPort::SetPort(const std::string& value)
{
    if (isOpen_)
        RaiseComError(TComMessage::PropertyWhileOpen);
    if (value != port_)
        port_ = value;
}

void TBComPort::SetSyncMethod(TSyncMethod value)
{
    if (value == syncMethod_)
        return;
    if (isOpen_)
        RaiseComError(TComMessage::PropertyWhileOpen);
    syncMethod_ = value;
}

void TBComPort::SetTimeouts(const TComTimeouts& value)
{
    timeouts_.Assign(value);
    UpdateTimeouts();
}

int TBComPort::InputCapacity() const
{
    return inputCapacity_;
}

void TBComPort::UpdateBufferSizes()
{
    if (!isOpen_)
        return;
    if (fd_ < 0 || inBufSize_ < 0 || outBufSize_ < 0)
        RaiseComError(TComMessage::SetupComm);
    inputCapacity_ = std::max(inBufSize_, 256);
    Signal(wakeFd_);  // the queue may have room now
}

void TBComPort::UpdateLineSettings()
{
    if (!isOpen_)
        return;
    if (fd_ < 0)
        RaiseComError(TComMessage::SetCommState);
    TTtyLine line;
    line.baud = BaudRateValue(baudRate_);
    if (line.baud == 0 || byteSize_ > bs8 || parity_ > paSpace || stopBits_ > sb2)
        RaiseComError(TComMessage::SetCommState);
    line.dataBits = static_cast<int>(byteSize_) + 5;
    line.parity = static_cast<int>(parity_);
    if ((stopBits_ == sb1_5 && byteSize_ != bs5) || (stopBits_ == sb2 && byteSize_ == bs5))
        RaiseComError(TComMessage::SetCommState);
    line.twoStop = stopBits_ != sb1;
    if (ApplyTtyLine(fd_, line) != 0)
        RaiseComError(TComMessage::SetCommState);
    // DTR and RTS are raised while the port is open.
    int bits = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(fd_, TIOCMBIS, &bits) != 0 && !NotSupported(errno))
        RaiseComError(TComMessage::SetCommState);
}

void TBComPort::UpdateTimeouts()
{
    if (!isOpen_)
        return;
    if (fd_ < 0)
        RaiseComError(TComMessage::SetCommTimeouts);
    // The values are read by each transfer as it starts.
}

void TBComPort::Open()
{
    if (isOpen_)
        return;
    const std::string path = DevicePath(port_);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
        case EISDIR:
        case ENAMETOOLONG:
            RaiseComError(TComMessage::NoSuchPort);
        case EBUSY:
            RaiseComError(TComMessage::PortBusy);
        default:
            RaiseComError(TComMessage::SetupComm);
        }
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        close(fd);
        RaiseComError(err == EWOULDBLOCK ? TComMessage::PortBusy : TComMessage::SetupComm);
    }
    ioctl(fd, TIOCEXCL);  // not a tty: refused below by the line settings
    fd_ = fd;
    isOpen_ = true;
    try {
        dataFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (dataFd_ < 0 || wakeFd_ < 0)
            RaiseComError(TComMessage::SetupComm);
        UpdateBufferSizes();
        UpdateLineSettings();
        UpdateTimeouts();
        {
            std::lock_guard lock(inputMutex_);
            input_.clear();
            pendingErrorFlags_ = 0;
            countersSupported_ = ReadCounters(fd_, errorBaseline_);
        }
        Drain(wakeFd_);
        txPending_ = false;
        const std::uint64_t session = ++session_;
        // The thread is the port's before it starts: a handler on the event
        // thread (smNone) may close the port from its very first delivery.
        thread_ = std::make_shared<TComThread>(this, fd_, session, countersSupported_);
        try {
            thread_->Start();
        } catch (const std::system_error&) {
            thread_.reset();
            RaiseComError(TComMessage::SetupComm);
        }
    } catch (...) {
        TearDownDevice();
        isOpen_ = false;
        throw;
    }
}

void TBComPort::TearDownDevice()
{
    if (fd_ >= 0) {
        ioctl(fd_, TIOCNXCL);
        flock(fd_, LOCK_UN);
        close(fd_);
        fd_ = -1;
    }
    for (int* efd : {&dataFd_, &wakeFd_}) {
        if (*efd >= 0) {
            close(*efd);
            *efd = -1;
        }
    }
    std::lock_guard lock(inputMutex_);
    input_.clear();
    pendingErrorFlags_ = 0;
}

void TBComPort::Close()
{
    if (!isOpen_ || closing_)
        return;
    closing_ = true;
    try {
        SetLine(TIOCM_DTR, false, true);
        SetLine(TIOCM_RTS, false, true);
        AbortTransfers();
    } catch (...) {
        closing_ = false;
        throw;
    }
    if (auto t = std::move(thread_))
        t->Stop();
    ++session_;  // events still on their way to the UI thread are dropped
    TearDownDevice();
    isOpen_ = false;
    closing_ = false;
}

// ------------------------------------------------------------ input queue

int TBComPort::FillInput(bool* deviceGone, bool* crossed80)
{
    std::lock_guard lock(inputMutex_);
    const int capacity = InputCapacity();
    const int threshold = capacity - capacity / 5;
    const int before = static_cast<int>(input_.size());
    int room = capacity - before;
    int total = 0;
    char buf[4096];
    while (room > 0) {
        const ssize_t k = read(fd_, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(room)));
        if (k > 0) {
            input_.insert(input_.end(), buf, buf + k);
            room -= static_cast<int>(k);
            total += static_cast<int>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        *deviceGone = true;  // end of file (hang-up) or a device error
        break;
    }
    const int after = static_cast<int>(input_.size());
    *crossed80 = before < threshold && after >= threshold;
    if (total > 0)
        Signal(dataFd_);
    return total;
}

int TBComPort::TakeInput(char* buffer, int count, bool* deviceGone)
{
    std::lock_guard lock(inputMutex_);
    const bool wasFull = static_cast<int>(input_.size()) >= InputCapacity();
    int done = std::min<int>(count, static_cast<int>(input_.size()));
    std::copy_n(input_.begin(), done, buffer);
    input_.erase(input_.begin(), input_.begin() + done);
    while (done < count) {
        const ssize_t k = read(fd_, buffer + done, static_cast<size_t>(count - done));
        if (k > 0) {
            done += static_cast<int>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        *deviceGone = true;
        break;
    }
    if (wasFull && static_cast<int>(input_.size()) < InputCapacity())
        Signal(wakeFd_);
    return done;
}

std::uint32_t TBComPort::TakeErrorFlags()
{
    if (fd_ < 0)
        RaiseComError(TComMessage::ClearCommError);
    std::lock_guard lock(inputMutex_);
    std::uint32_t flags = pendingErrorFlags_;
    pendingErrorFlags_ = 0;
    TLineCounters now;
    if (countersSupported_ && ReadCounters(fd_, now)) {
        flags |= CountersToErrorFlags(errorBaseline_, now);
        errorBaseline_ = now;
    }
    return flags;
}

// --------------------------------------------------------------- transfers

int TBComPort::SendText(const std::string& text)
{
    TransferRecord* t = NewTransfer();
    try {
        BeginWriteText(text, t);
        const int n = AwaitTransfer(t);
        FreeTransfer(t);
        return n;
    } catch (...) {
        FreeTransfer(t);
        throw;
    }
}

int TBComPort::ReceiveText(std::string& text, int count)
{
    TransferRecord* t = NewTransfer();
    try {
        BeginReadText(text, count, t);
        const int n = AwaitTransfer(t);
        text.resize(static_cast<size_t>(std::max(n, 0)));
        FreeTransfer(t);
        return n;
    } catch (...) {
        FreeTransfer(t);
        throw;
    }
}

int TBComPort::BeginWriteText(const std::string& text, TransferRecord* transfer)
{
    if (text.empty())
        return 0;
    return BeginWrite(text.data(), static_cast<int>(text.size()), transfer);
}

int TBComPort::BeginReadText(std::string& text, int count, TransferRecord* transfer)
{
    text.resize(static_cast<size_t>(std::max(count, 0)));
    if (count <= 0)
        return 0;
    return BeginRead(text.data(), count, transfer);
}

int TBComPort::BeginWrite(const void* buffer, int count, TransferRecord* transfer)
{
    if (!transfer)
        RaiseComError(TComMessage::BadAsync);
    TransferRecord& t = *transfer;
    t = TransferRecord();
    t.Kind = TransferRecord::tkWrite;
    t.buffer = static_cast<char*>(const_cast<void*>(buffer));
    t.count = std::max(count, 0);
    t.start = Clock::now();
    t.abortGeneration = abortGeneration_;
    const std::uint64_t mult = TComTimeouts::AsDword(timeouts_.WriteTotalMultiplier());
    const std::uint64_t constant = TComTimeouts::AsDword(timeouts_.WriteTotalConstant());
    t.hasWriteTotal = mult != 0 || constant != 0;
    t.writeTotal = static_cast<std::uint32_t>(std::min<std::uint64_t>(mult * t.count + constant, 0xFFFFFFFFu));
    if (fd_ < 0 || !buffer)
        RaiseComError(TComMessage::WriteError);
    t.started = true;
    while (t.done < t.count) {
        const ssize_t k = write(fd_, t.buffer + t.done, static_cast<size_t>(t.count - t.done));
        if (k > 0) {
            t.done += static_cast<int>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        t.failed = true;
        RaiseComError(TComMessage::WriteError);
    }
    if (t.done == t.count) {
        t.complete = true;
        txPending_ = true;
        Signal(wakeFd_);
    }
    return t.done;
}

bool TBComPort::ReadComplete(const TransferRecord& t) const
{
    if (t.done >= t.count)
        return true;
    const bool intervalAll = t.readInterval == 0xFFFFFFFFu;
    if (intervalAll && !t.hasReadTotal)
        return true;  // return at once with what has arrived
    return false;
}

int TBComPort::BeginRead(void* buffer, int count, TransferRecord* transfer)
{
    if (!transfer)
        RaiseComError(TComMessage::BadAsync);
    TransferRecord& t = *transfer;
    t = TransferRecord();
    t.Kind = TransferRecord::tkRead;
    t.buffer = static_cast<char*>(buffer);
    t.count = std::max(count, 0);
    t.start = t.lastByte = Clock::now();
    t.abortGeneration = abortGeneration_;
    t.readInterval = TComTimeouts::AsDword(timeouts_.ReadInterval());
    const std::uint64_t mult = TComTimeouts::AsDword(timeouts_.ReadTotalMultiplier());
    const std::uint64_t constant = TComTimeouts::AsDword(timeouts_.ReadTotalConstant());
    if (t.readInterval == 0xFFFFFFFFu && mult == 0xFFFFFFFFu && constant != 0 && constant != 0xFFFFFFFFu) {
        t.hasReadTotal = true;  // wait up to the constant for the first byte only
        t.firstByteOnly = true;
        t.readTotal = static_cast<std::uint32_t>(constant);
    } else {
        t.hasReadTotal = mult != 0 || constant != 0;
        t.readTotal = static_cast<std::uint32_t>(std::min<std::uint64_t>(mult * t.count + constant, 0xFFFFFFFFu));
    }
    if (fd_ < 0 || (!buffer && t.count > 0))
        RaiseComError(TComMessage::ReadError);
    t.started = true;
    Drain(dataFd_);
    bool gone = false;
    t.done = TakeInput(t.buffer, t.count, &gone);
    if (gone && t.done == 0) {
        t.failed = true;
        RaiseComError(TComMessage::ReadError);
    }
    t.complete = ReadComplete(t) || gone || (t.firstByteOnly && t.done > 0);
    return t.done;
}

int TBComPort::AwaitTransfer(TransferRecord* transfer)
{
    if (!transfer)
        RaiseComError(TComMessage::BadAsync);
    TransferRecord& t = *transfer;
    const TComMessage failure = t.Kind == TransferRecord::tkRead ? TComMessage::ReadError : TComMessage::WriteError;
    if (!t.started)
        return 0;  // never started: completes at once with nothing transferred
    if (t.failed)
        RaiseComError(failure);
    if (t.complete)
        return t.done;
    if (t.abortGeneration != abortGeneration_ || fd_ < 0) {
        t.failed = true;
        RaiseComError(failure);
    }
    if (t.Kind == TransferRecord::tkWrite) {
        const auto deadline = t.start + std::chrono::milliseconds(t.writeTotal);
        while (t.done < t.count) {
            const int timeout = t.hasWriteTotal ? MsUntil(deadline) : -1;
            if (t.hasWriteTotal && timeout == 0) {
                t.failed = true;
                RaiseComError(failure);  // the time-out expired before every byte left
            }
            pollfd p{fd_, POLLOUT, 0};
            const int r = poll(&p, 1, timeout);
            if (r < 0 && errno != EINTR) {
                t.failed = true;
                RaiseComError(failure);
            }
            if (r <= 0)
                continue;
            const ssize_t k = write(fd_, t.buffer + t.done, static_cast<size_t>(t.count - t.done));
            if (k > 0)
                t.done += static_cast<int>(k);
            else if (k < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
                t.failed = true;
                RaiseComError(failure);
            }
        }
        t.complete = true;
        txPending_ = true;
        Signal(wakeFd_);
        return t.done;
    }
    // A read: wait for more bytes until the count is reached or a time-out ends it.
    const bool firstByteOnly = t.firstByteOnly;
    const bool useInterval = t.readInterval != 0 && t.readInterval != 0xFFFFFFFFu;
    const auto totalDeadline = t.start + std::chrono::milliseconds(t.readTotal);
    bool gone = false;
    while (t.done < t.count && !gone) {
        if (firstByteOnly && t.done > 0)
            break;
        int timeout = -1;
        if (t.hasReadTotal)
            timeout = MsUntil(totalDeadline);
        if (useInterval && t.done > 0) {
            const int interval = MsUntil(t.lastByte + std::chrono::milliseconds(t.readInterval));
            timeout = timeout < 0 ? interval : std::min(timeout, interval);
        }
        if (timeout == 0)
            break;
        pollfd p[2] = {{fd_, POLLIN, 0}, {dataFd_, POLLIN, 0}};
        const int r = poll(p, 2, timeout);
        if (r < 0 && errno != EINTR) {
            t.failed = true;
            RaiseComError(failure);
        }
        if (r <= 0)
            continue;
        Drain(dataFd_);
        const int got = TakeInput(t.buffer + t.done, t.count - t.done, &gone);
        if (got > 0) {
            t.done += got;
            t.lastByte = Clock::now();
        }
    }
    if (gone && t.done == 0) {
        t.failed = true;
        RaiseComError(failure);
    }
    t.complete = true;
    return t.done;
}

// ---------------------------------------------------------- device queries

int TBComPort::BytesWaiting()
{
    TakeErrorFlags();  // raises on a closed port; clears the pending line errors
    std::lock_guard lock(inputMutex_);
    int n = static_cast<int>(input_.size());
    int kernel = 0;
    if (ioctl(fd_, FIONREAD, &kernel) == 0 && kernel > 0)
        n += kernel;
    return n;
}

TModemLines TBComPort::ModemLines()
{
    if (fd_ < 0)
        RaiseComError(TComMessage::GetCommModemStatus);
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
        if (NotSupported(errno))
            return {};
        RaiseComError(TComMessage::GetCommModemStatus);
    }
    return DecodeModemBits(bits);
}

void TBComPort::SetLine(int bit, bool on, bool closing)
{
    if (fd_ < 0)
        RaiseComError(TComMessage::EscapeCommFunction);
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return;
    const int err = errno;
    if (NotSupported(err) || (closing && DeviceGone(err)))
        return;
    RaiseComError(TComMessage::EscapeCommFunction);
}

void TBComPort::SetDtrLine(bool on)
{
    SetLine(TIOCM_DTR, on, false);
}

void TBComPort::SetRtsLine(bool on)
{
    SetLine(TIOCM_RTS, on, false);
}

void TBComPort::AbortTransfers()
{
    if (fd_ < 0)
        RaiseComError(TComMessage::PurgeComm);
    ++abortGeneration_;
}

// --------------------------------------------------------------- delivery

void TBComPort::DoRxChar()
{
    const int n = BytesWaiting();
    if (n > 0 && OnRxChar)
        OnRxChar(this, n);
}

void TBComPort::DoError()
{
    const TComErrors errors = DecodeLineErrors(TakeErrorFlags(), parity_);
    if (!errors.Empty() && OnError)
        OnError(this, errors);
}

void TBComPort::DoTxEmpty()
{
    if (OnTxEmpty)
        OnTxEmpty(this);
}

void TBComPort::DoRing()
{
    if (OnRing)
        OnRing(this);
}

void TBComPort::DoRx80Full()
{
    if (OnRx80Full)
        OnRx80Full(this);
}

void TBComPort::DoCTS()
{
    if (OnCTSChange)
        OnCTSChange(this, ModemLines().Contains(mlCTS));
}

void TBComPort::DoDSR()
{
    if (OnDSRChange)
        OnDSRChange(this, ModemLines().Contains(mlDSR));
}

void TBComPort::DoRLSD()
{
    if (OnRLSDChange)
        OnRLSDChange(this, ModemLines().Contains(mlRLSD));
}

void TBComPort::DeliverEvent(TPortEvent event)
{
    switch (event) {
    case peRxChar:
        DoRxChar();
        break;
    case peTxEmpty:
        DoTxEmpty();
        break;
    case peRing:
        DoRing();
        break;
    case peCTS:
        DoCTS();
        break;
    case peDSR:
        DoDSR();
        break;
    case peRLSD:
        DoRLSD();
        break;
    case peError:
        DoError();
        break;
    case peRx80Full:
        DoRx80Full();
        break;
    }
}

namespace {

void Guarded(const std::function<void()>& delivery)
{
    try {
        delivery();
    } catch (const std::exception& e) {
        ReportPortError(e.what());
    } catch (...) {
        ReportPortError("Неизвестная ошибка в обработчике события порта");
    }
}

}  // namespace

void TBComPort::DeliverEvents(TPortEvents events, std::uint64_t session)
{
    for (TPortEvent e : kDeliveryOrder) {
        if (!events.Contains(e))
            continue;
        if (!isOpen_ || session_ != session)
            return;  // closed (or closed and opened again) by a handler
        Guarded([&] { DeliverEvent(e); });
    }
}

void TBComPort::PostEvent(TPortEvent event, std::uint64_t session)
{
    QMetaObject::invokeMethod(
        this,
        [this, event, session] {
            if (!isOpen_ || session_ != session)
                return;  // arrived after Close
            Guarded([&] { DeliverEvent(event); });
        },
        Qt::QueuedConnection);
}

}  // namespace rzk
