// TBComPort on Linux: the port itself (properties, Open and Close, device
// queries, deliveries).
//
// How the component's device operations map onto a Linux tty:
// - Port: a bare name ("ttyUSB0", "COM2") is "/dev/" + name; a name beginning
//   with "/" is the device's path as given.
// - Open: open(O_RDWR | O_NOCTTY | O_NONBLOCK). ENOENT/ENXIO/ENODEV/ENOTDIR/
//   EISDIR raise "Попытка открыть несуществующий COM-порт"; EBUSY (another
//   holder's TIOCEXCL) raises "Порт занят другой программой". Then the
//   exclusive hold is taken before termios is touched: flock(LOCK_EX|LOCK_NB)
//   (refused for root too: "Порт занят другой программой"), then the tty's
//   exclusive flag: already set (TIOCGEXCL) means another program holds the
//   port with TIOCEXCL alone, which root's open does not respect, so the port
//   is refused with the same message and that hold is left alone; otherwise
//   TIOCEXCL keeps out other, non-root openers. Close releases only the hold
//   this port took (TIOCNXCL) and the flock.
//   A port the user may not open (EACCES/EPERM: permissions, not in "dialout")
//   is an unexplained refusal and raises "Ошибка функции SetupComm", the
//   component's message for any refusal it cannot explain: it names no false
//   cause (the port is neither missing nor held by another program).
// - SetupComm: Linux has no settable driver queues. InBufSize is the size of
//   the component's own input queue (the event thread moves received bytes
//   into it; it stops taking bytes while the queue is full, so the kernel's
//   buffer holds the rest and the sender is flow-controlled by the kernel).
//   OutBufSize is kept but has nothing to size. A negative size is refused.
// - SetCommState: termios2 built by LineTermios (com_mapping) in raw 8-bit
//   mode; any rate of TBaudRate is set with BOTHER; HUPCL, so that DTR and RTS
//   drop however the device is released (a program that is killed included);
//   a byte received with a parity or framing error arrives as received and
//   the error is reported by OnError. Stop bits: sb1 one, sb2 two (CSTOPB),
//   sb1_5 is CSTOPB with 5 data bits (the UART sends one and a half); sb1_5
//   with 6..8 data bits and sb2 with 5 data bits are refused, as the OS
//   refuses them. DTR and RTS are raised with the settings.
// - Time-outs: kept by the component and applied to each transfer by the
//   rules of ReadPlanFor and WritePlanFor (com_mapping). A write returns when
//   every byte has left the port (the output queue and, where the driver
//   tells, the transmitter are empty) or fails with "Ошибка записи в порт"
//   when the write time-out expires first.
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
//   and the input queue). What a write has reported as sent has left by then.
// - Events: see com_thread.h. peTxEmpty when a finished write has left the
//   output queue, looked at after the time the bytes need at the line rate,
//   and less and less often while a device takes nothing.
// - A lost device (the pty's other side closed, a USB adapter pulled): the
//   thread takes what is left, delivers it and a line error ceIO once, and
//   ends; a full input queue does not hide the hang-up. Bytes already
//   received stay readable; writes fail with "Ошибка записи в порт", reads of
//   an empty queue with "Ошибка чтения из порта"; Close works and a later
//   Open starts afresh.
#include "serial/bcport.h"

#include "serial/input_queue.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <sys/ioctl.h>

namespace rzk {

namespace {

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

// -------------------------------------------------------------- properties

TBComPort::TBComPort(QObject* owner) : QObject(owner), timeouts_(this) {}

TBComPort::~TBComPort()
{
    try {
        Close();
    } catch (...) {
        // Closing failed half-way: take the device down regardless.
        state_ = kClosing;
        if (auto t = std::move(thread_)) {
            t->Stop();
            t->Release();
        }
        TearDownDevice();
        state_ = kClosed;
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
    if (IsOpen())
        RaiseComError(TComMessage::PropertyWhileOpen);
    if (value != port_)
        port_ = value;
}

void TBComPort::SetSyncMethod(TSyncMethod value)
{
    if (value == syncMethod_)
        return;
    if (IsOpen())
        RaiseComError(TComMessage::PropertyWhileOpen);
    syncMethod_ = value;
}

void TBComPort::SetTimeouts(const TComTimeouts& value)
{
    timeouts_.Assign(value);
    UpdateTimeouts();
}

void TBComPort::UpdateBufferSizes()
{
    if (!IsOpen())
        return;
    if (!device_ || !input_ || inBufSize_ < 0 || outBufSize_ < 0)
        RaiseComError(TComMessage::SetupComm);
    input_->SetCapacity(std::max(inBufSize_, 256));
}

void TBComPort::UpdateLineSettings()
{
    if (!IsOpen())
        return;
    const std::optional<TTermios> settings = LineTermios(baudRate_, byteSize_, parity_, stopBits_);
    if (!device_ || !settings || device_->ApplyLine(*settings) != 0)
        RaiseComError(TComMessage::SetCommState);
    charTimeUs_ = rzk::CharTimeUs(baudRate_, byteSize_, parity_, stopBits_);
    // DTR and RTS are raised while the port is open.
    const int err = device_->ChangeModemBits(TIOCM_DTR | TIOCM_RTS, true);
    if (err != 0 && !NotSupported(err))
        RaiseComError(TComMessage::SetCommState);
}

void TBComPort::UpdateTimeouts()
{
    if (!IsOpen())
        return;
    if (!device_)
        RaiseComError(TComMessage::SetCommTimeouts);
    // The values are read by each transfer as it starts.
}

// ------------------------------------------------------------ Open, Close

void TBComPort::Open()
{
    if (IsOpen())
        return;
    int err = 0;
    std::shared_ptr<TTtyDevice> device =
        opener_ ? opener_(DevicePath(port_), err) : OpenTtyDevice(DevicePath(port_), err);
    if (!device) {
        switch (err) {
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
    // Dropping the device on a refusal closes it and with it the flock; the
    // exclusive flag of another holder stays as it is.
    if (const int e = device->Lock(); e != 0)
        RaiseComError(e == EWOULDBLOCK ? TComMessage::PortBusy : TComMessage::SetupComm);
    bool heldElsewhere = false;
    if (device->ExclusiveHeld(heldElsewhere) == 0 && heldElsewhere)
        RaiseComError(TComMessage::PortBusy);
    holdsExclusive_ = device->SetExclusive(true) == 0;  // not a tty: refused below by the line settings
    device_ = std::move(device);
    input_ = std::make_shared<TInputQueue>();
    state_ = kOpen;
    try {
        if (!input_->Ok())
            RaiseComError(TComMessage::SetupComm);
        UpdateBufferSizes();
        UpdateLineSettings();
        UpdateTimeouts();
        TComThread::TSetup setup;
        setup.target = this;
        setup.device = device_;
        setup.input = input_;
        setup.sync = syncMethod_;
        setup.session = ++session_;
        setup.counters = input_->StartCounting(*device_);
        // The thread is the port's before it starts: a handler on the event
        // thread (smNone) may close the port from its very first delivery.
        thread_ = std::make_shared<TComThread>(std::move(setup));
        try {
            thread_->Start();
        } catch (const std::system_error&) {
            thread_.reset();
            RaiseComError(TComMessage::SetupComm);
        }
    } catch (...) {
        TearDownDevice();
        state_ = kClosed;
        throw;
    }
}

void TBComPort::TearDownDevice()
{
    if (device_) {
        if (holdsExclusive_)
            device_->SetExclusive(false);
        device_->Close();
        device_.reset();
    }
    holdsExclusive_ = false;
    input_.reset();
}

void TBComPort::Close()
{
    TState expected = kOpen;
    if (!state_.compare_exchange_strong(expected, kClosing))
        return;  // closed, or being closed (a handler that Close runs)
    try {
        SetLine(TIOCM_DTR, false, true);
        SetLine(TIOCM_RTS, false, true);
        AbortTransfers();
    } catch (...) {
        state_ = kOpen;
        throw;
    }
    if (auto t = std::move(thread_)) {
        t->Stop();
        t->Release();
    }
    ++session_;  // events still on their way to the UI thread are dropped
    TearDownDevice();
    state_ = kClosed;  // the last touch: the owner may delete the port now
}

// ---------------------------------------------------------- device queries

int TBComPort::BytesWaiting()
{
    if (!device_ || !input_)
        RaiseComError(TComMessage::ClearCommError);
    input_->TakeErrorFlags(*device_);  // clears the pending line errors
    // The port's queue first: bytes only move from the kernel's queue into
    // it, so counted in this order none is counted twice (the other order
    // counts a chunk the event thread takes meanwhile in both).
    const int queued = input_->Size();
    int kernel = 0;
    if (device_->InputQueued(kernel) != 0 || kernel < 0)
        kernel = 0;
    return queued + kernel;
}

TModemLines TBComPort::ModemLines()
{
    if (!device_)
        RaiseComError(TComMessage::GetCommModemStatus);
    int bits = 0;
    if (const int err = device_->ModemBits(bits); err != 0) {
        if (NotSupported(err))
            return {};
        RaiseComError(TComMessage::GetCommModemStatus);
    }
    return DecodeModemBits(bits);
}

void TBComPort::SetLine(int bit, bool on, bool closing)
{
    if (!device_)
        RaiseComError(TComMessage::EscapeCommFunction);
    const int err = device_->ChangeModemBits(bit, on);
    if (err == 0 || NotSupported(err) || (closing && DeviceGone(err)))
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
    if (!device_)
        RaiseComError(TComMessage::PurgeComm);
    ++abortGeneration_;
}

// --------------------------------------------------------------- delivery
// Each handler is called through a copy, so that nothing of the port is
// touched once the handler returns (it may have closed the port, and the
// owner may have deleted it).

void TBComPort::DoRxChar()
{
    const int n = BytesWaiting();
    if (auto handler = OnRxChar; n > 0 && handler)
        handler(this, n);
}

void TBComPort::DoError()
{
    if (!device_ || !input_)
        RaiseComError(TComMessage::ClearCommError);
    const TComErrors errors = DecodeLineErrors(input_->TakeErrorFlags(*device_), parity_);
    if (auto handler = OnError; !errors.Empty() && handler)
        handler(this, errors);
}

void TBComPort::DoTxEmpty()
{
    if (auto handler = OnTxEmpty)
        handler(this);
}

void TBComPort::DoRing()
{
    if (auto handler = OnRing)
        handler(this);
}

void TBComPort::DoRx80Full()
{
    if (auto handler = OnRx80Full)
        handler(this);
}

void TBComPort::DoCTS()
{
    if (OnCTSChange) {
        const bool on = ModemLines().Contains(mlCTS);
        auto handler = OnCTSChange;
        handler(this, on);
    }
}

void TBComPort::DoDSR()
{
    if (OnDSRChange) {
        const bool on = ModemLines().Contains(mlDSR);
        auto handler = OnDSRChange;
        handler(this, on);
    }
}

void TBComPort::DoRLSD()
{
    if (OnRLSDChange) {
        const bool on = ModemLines().Contains(mlRLSD);
        auto handler = OnRLSDChange;
        handler(this, on);
    }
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

void TBComPort::PostEvent(TPortEvent event, std::uint64_t session)
{
    // Queued under a lock that the delivery takes first: the queued call is
    // made before the UI thread can run it (an order that ThreadSanitizer,
    // blind to Qt's own locks, can see).
    std::lock_guard lock(postMutex_);
    QMetaObject::invokeMethod(this, "DeliverPosted", Qt::QueuedConnection, Q_ARG(int, static_cast<int>(event)),
                              Q_ARG(qulonglong, session));
}

void TBComPort::DeliverPosted(int event, qulonglong session)
{
    {
        std::lock_guard lock(postMutex_);
    }
    if (!IsOpen() || session_ != session)
        return;  // arrived after Close
    RunReported([&] { DeliverEvent(static_cast<TPortEvent>(event)); });
}

void TBComPort::RequestHandOff()
{
    QMetaObject::invokeMethod(this, "ServeHandOff", Qt::QueuedConnection);
}

void TBComPort::ServeHandOff()
{
    // Held here: a handler may close the port and drop the port's reference.
    if (const std::shared_ptr<TComThread> thread = thread_)
        thread->ServeHandOff();
}

}  // namespace rzk
