#pragma once
// TBComPort: the program's serial-port component (BCPort), with its event
// thread TComThread, the time-out record TComTimeouts and the exception
// EComPort. See bcport.cpp for how the component maps onto Linux termios.
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace rzk {

// Every failure of the serial link: one of the fixed Russian messages (UTF-8).
class EComPort : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The component's message table, in its fixed order.
enum class TComMessage : std::uint8_t {
    NoSuchPort = 1,      // "Попытка открыть несуществующий COM-порт"
    PortBusy,            // "Порт занят другой программой"
    WriteError,          // "Ошибка записи в порт"
    ReadError,           // "Ошибка чтения из порта"
    BadAsync,            // "Недопустимый параметр Async"
    PurgeComm,           // "Ошибка функции PurgeComm"
    AsyncStatus,         // "Не удалось получить статус асинхронной операции"
    SetCommState,        // "Ошибка функции SetCommState"
    SetCommTimeouts,     // "Ошибка функции SetCommTimeouts"
    SetupComm,           // "Ошибка функции SetupComm"
    ClearCommError,      // "Ошибка функции ClearCommError"
    GetCommModemStatus,  // "Ошибка функции GetCommModemStatus"
    EscapeCommFunction,  // "Ошибка функции EscapeCommFunction"
    PropertyWhileOpen,   // "Нельзя менять свойство, пока порт открыт"
    Registry,            // "Ошибка обращения к системному реестру"
};
const char* ComMessageText(TComMessage message);
[[noreturn]] void RaiseComError(TComMessage message);

// A small set of enumeration members, one bit per ordinal.
template <typename E> class TEnumSet {
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            bits_ |= Bit(m);
    }
    static constexpr TEnumSet FromBits(std::uint8_t bits)
    {
        TEnumSet s;
        s.bits_ = bits;
        return s;
    }
    constexpr bool Contains(E m) const { return (bits_ & Bit(m)) != 0; }
    constexpr void Include(E m) { bits_ |= Bit(m); }
    constexpr void Exclude(E m) { bits_ &= static_cast<std::uint8_t>(~Bit(m)); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr bool operator==(const TEnumSet&) const = default;

private:
    static constexpr std::uint8_t Bit(E m) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m)); }
    std::uint8_t bits_ = 0;
};

enum TBaudRate : std::uint8_t {
    br110,
    br300,
    br600,
    br1200,
    br2400,
    br4800,
    br9600,
    br14400,
    br19200,
    br38400,
    br56000,
    br57600,
    br115200,
    br128000,
    br256000
};
enum TByteSize : std::uint8_t { bs5, bs6, bs7, bs8 };
enum TParity : std::uint8_t { paNone, paOdd, paEven, paMark, paSpace };
enum TStopBits : std::uint8_t { sb1, sb1_5, sb2 };
enum TSyncMethod : std::uint8_t { smThreadSync, smWindowSync, smNone };
enum TComError : std::uint8_t { ceFrame, ceRxParity, ceOverrun, ceBreak, ceIO, ceMode, ceRxOver, ceTxFull };
using TComErrors = TEnumSet<TComError>;
enum TModemLine : std::uint8_t { mlCTS, mlDSR, mlRing, mlRLSD };
using TModemLines = TEnumSet<TModemLine>;
enum TPortEvent : std::uint8_t { peRxChar, peTxEmpty, peRing, peCTS, peDSR, peRLSD, peError, peRx80Full };
using TPortEvents = TEnumSet<TPortEvent>;

// The rate in bit/s of each TBaudRate (110 ... 256000).
int BaudRateValue(TBaudRate rate);

// Event set <-> the event-mask bits of the port's event table (EV_RXCHAR 0x0001,
// EV_TXEMPTY 0x0004, EV_RING 0x0100, EV_CTS 0x0008, EV_DSR 0x0010,
// EV_RLSD 0x0020, EV_ERR 0x0080, EV_RX80FULL 0x0400); other bits are dropped.
std::uint32_t EventsToMask(TPortEvents events);
TPortEvents MaskToEvents(std::uint32_t mask);
constexpr std::uint32_t kMonitoredEventMask = 0x05BD;

// Line-error flags (CE_RXOVER 0x0001, CE_OVERRUN 0x0002, CE_RXPARITY 0x0004,
// CE_FRAME 0x0008, CE_BREAK 0x0010, CE_TXFULL 0x0100, CE_IOE 0x0400,
// CE_MODE 0x8000) -> TComErrors. A parity error counts only when the port
// checks parity.
TComErrors DecodeLineErrors(std::uint32_t flags, TParity parity);

// Counters of the Linux serial driver (TIOCGICOUNT) that the component reads.
struct TLineCounters {
    int cts = 0, dsr = 0, rng = 0, dcd = 0;
    int frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
};
// Line-error flags (CE_...) for the counters that grew between two readings.
std::uint32_t CountersToErrorFlags(const TLineCounters& before, const TLineCounters& after);
// Modem-line events (peCTS, peDSR, peRing, peRLSD) for the counters that grew.
TPortEvents CountersToModemEvents(const TLineCounters& before, const TLineCounters& after);
// TIOCMGET bits (TIOCM_CTS, TIOCM_DSR, TIOCM_RNG, TIOCM_CAR) -> TModemLines.
TModemLines DecodeModemBits(int tiocmBits);

class TBComPort;

// The five time-outs in milliseconds, in the order of the OS time-out record.
// A negative value means "all ones" (MAXDWORD).
class TComTimeouts {
public:
    explicit TComTimeouts(TBComPort* owner = nullptr) : owner_(owner) {}
    // A copy holds the values only; it belongs to no port.
    TComTimeouts(const TComTimeouts& other) : owner_(nullptr) { Assign(other); }
    TComTimeouts& operator=(const TComTimeouts& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }

    int ReadInterval() const { return readInterval_; }
    int ReadTotalMultiplier() const { return readTotalMultiplier_; }
    int ReadTotalConstant() const { return readTotalConstant_; }
    int WriteTotalMultiplier() const { return writeTotalMultiplier_; }
    int WriteTotalConstant() const { return writeTotalConstant_; }
    void SetReadInterval(int value) { Set(readInterval_, value); }
    void SetReadTotalMultiplier(int value) { Set(readTotalMultiplier_, value); }
    void SetReadTotalConstant(int value) { Set(readTotalConstant_, value); }
    void SetWriteTotalMultiplier(int value) { Set(writeTotalMultiplier_, value); }
    void SetWriteTotalConstant(int value) { Set(writeTotalConstant_, value); }

    // Copies the five values; the owning port is not re-applied.
    void Assign(const TComTimeouts& source);

    // A value as the OS sees it: a negative value is 0xFFFFFFFF.
    static std::uint32_t AsDword(int value) { return value < 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value); }

private:
    void Set(int& field, int value);
    TBComPort* owner_;
    int readInterval_ = -1;
    int readTotalMultiplier_ = 0;
    int readTotalConstant_ = 0;
    int writeTotalMultiplier_ = 100;
    int writeTotalConstant_ = 1000;
};

// One read or write started by Begin... and finished by AwaitTransfer.
struct TransferRecord {
    enum TTransferKind : std::uint8_t { tkWrite, tkRead };
    TTransferKind Kind = tkWrite;

    // State of the transfer, kept by the port.
    char* buffer = nullptr;
    int count = 0;
    int done = 0;
    bool started = false;
    bool complete = false;
    bool failed = false;
    std::uint64_t abortGeneration = 0;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point lastByte{};
    std::uint32_t readInterval = 0, readTotal = 0, writeTotal = 0;
    bool hasReadTotal = false, hasWriteTotal = false, firstByteOnly = false;
};
TransferRecord* NewTransfer();
void FreeTransfer(TransferRecord*& transfer);

class TComThread;
struct TComHandOff;

class TBComPort : public QObject {
    Q_OBJECT
public:
    explicit TBComPort(QObject* owner = nullptr);
    ~TBComPort() override;
    TBComPort(const TBComPort&) = delete;
    TBComPort& operator=(const TBComPort&) = delete;

    // Published properties.
    TBaudRate BaudRate() const { return baudRate_; }
    void SetBaudRate(TBaudRate value);
    TByteSize ByteSize() const { return byteSize_; }
    void SetByteSize(TByteSize value);
    int InBufSize() const { return inBufSize_; }
    void SetInBufSize(int value);
    int OutBufSize() const { return outBufSize_; }
    void SetOutBufSize(int value);
    TParity Parity() const { return parity_; }
    void SetParity(TParity value);
    // A bare name ("ttyUSB0") is a device in /dev; a name beginning with "/"
    // is the device's path.
    const std::string& Port() const { return port_; }
    void SetPort(const std::string& value);
    TSyncMethod SyncMethod() const { return syncMethod_; }
    void SetSyncMethod(TSyncMethod value);
    TStopBits StopBits() const { return stopBits_; }
    void SetStopBits(TStopBits value);
    TComTimeouts& Timeouts() { return timeouts_; }
    const TComTimeouts& Timeouts() const { return timeouts_; }
    void SetTimeouts(const TComTimeouts& value);

    // Handler properties.
    std::function<void(TBComPort* sender, bool state)> OnCTSChange;
    std::function<void(TBComPort* sender, bool state)> OnDSRChange;
    std::function<void(TBComPort* sender, TComErrors errors)> OnError;
    std::function<void(TBComPort* sender)> OnRing;
    std::function<void(TBComPort* sender, bool state)> OnRLSDChange;
    std::function<void(TBComPort* sender)> OnRx80Full;
    std::function<void(TBComPort* sender, int count)> OnRxChar;
    std::function<void(TBComPort* sender)> OnTxEmpty;

    void Open();
    void Close();
    bool IsOpen() const { return isOpen_; }

    int SendText(const std::string& text);
    int ReceiveText(std::string& text, int count);
    int BeginWrite(const void* buffer, int count, TransferRecord* transfer);
    int BeginWriteText(const std::string& text, TransferRecord* transfer);
    int BeginRead(void* buffer, int count, TransferRecord* transfer);
    int BeginReadText(std::string& text, int count, TransferRecord* transfer);
    int AwaitTransfer(TransferRecord* transfer);

    int BytesWaiting();
    TModemLines ModemLines();
    void SetDtrLine(bool on);
    void SetRtsLine(bool on);
    void AbortTransfers();

    void UpdateBufferSizes();
    void UpdateLineSettings();
    void UpdateTimeouts();

    // The device path that Port names.
    static std::string DevicePath(const std::string& port);

private:
    friend class TComThread;
    friend struct TComHandOff;

    // Deliveries, one per event (called by DeliverEvents).
    void DoRxChar();
    void DoTxEmpty();
    void DoRing();
    void DoCTS();
    void DoDSR();
    void DoRLSD();
    void DoError();
    void DoRx80Full();
    void DeliverEvent(TPortEvent event);
    // Delivers a batch in the fixed order; each delivery is guarded, so a
    // failing handler is reported and the rest still run.
    void DeliverEvents(TPortEvents events, std::uint64_t session);
    // One event posted to the UI thread (smWindowSync).
    void PostEvent(TPortEvent event, std::uint64_t session);

    // Input queue: bytes the event thread has taken from the device and not
    // yet read by ReceiveText.
    int TakeInput(char* buffer, int count, bool* deviceGone);
    int FillInput(bool* deviceGone, bool* crossed80);
    std::uint32_t TakeErrorFlags();
    int InputCapacity() const;
    void SetLine(int bit, bool on, bool closing);
    void TearDownDevice();
    bool ReadComplete(const TransferRecord& t) const;

    TBaudRate baudRate_ = br9600;
    TByteSize byteSize_ = bs8;
    int inBufSize_ = 2048;
    int outBufSize_ = 2048;
    TParity parity_ = paNone;
    std::string port_ = "COM2";
    TSyncMethod syncMethod_ = smThreadSync;
    TStopBits stopBits_ = sb1;
    TComTimeouts timeouts_;

    std::atomic<bool> isOpen_{false};
    std::atomic<bool> closing_{false};
    int fd_ = -1;
    int dataFd_ = -1;  // eventfd: the event thread queued input (wakes a waiting read)
    int wakeFd_ = -1;  // eventfd: room in the input queue, or a write finished (wakes the event thread)
    std::shared_ptr<TComThread> thread_;
    std::atomic<bool> txPending_{false};
    std::atomic<std::uint64_t> session_{0};
    std::atomic<std::uint64_t> abortGeneration_{0};

    mutable std::mutex inputMutex_;
    std::deque<char> input_;
    std::atomic<int> inputCapacity_{2048};
    bool countersSupported_ = false;
    TLineCounters errorBaseline_;
    std::uint32_t pendingErrorFlags_ = 0;
};

// Where an exception raised by a port handler is reported. The application
// installs its error report; the default writes to stderr. When a Qt
// application exists the report runs on its (UI) thread.
void SetPortErrorReporter(std::function<void(const std::string&)> reporter);
void ReportPortError(const std::string& message);

}  // namespace rzk
