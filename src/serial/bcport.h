#pragma once
// TBComPort: the program's serial-port component (BCPort), with its event
// thread TComThread, the time-out record TComTimeouts and the exception
// EComPort. The port maps the component onto a Linux tty (see bcport.cpp);
// its rooms: com_messages (messages and the error report), com_types (the
// enumerations), com_mapping (pure mappings: termios, time-outs, event
// masks), tty_device (the kernel operations), input_queue, com_thread (the
// event thread and its hand-off), transfers.cpp and bcport.cpp (the port).
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "serial/com_mapping.h"
#include "serial/com_messages.h"
#include "serial/com_thread.h"
#include "serial/com_types.h"
#include "serial/tty_device.h"

namespace rzk {

class TInputQueue;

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
    int done = 0;  // bytes handed to the device (a write) or read
    bool started = false;
    bool complete = false;  // a write: every byte has left the port
    bool failed = false;
    std::uint64_t abortGeneration = 0;
    std::chrono::steady_clock::time_point start{};
    std::chrono::steady_clock::time_point lastByte{};
    TReadPlan read;
    TWritePlan write;
};
TransferRecord* NewTransfer();
void FreeTransfer(TransferRecord*& transfer);

class TBComPort : public QObject, private TComEventTarget {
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
    // The output has emptied after a write, or a write that the device took
    // only in part may go on (TransferDone).
    std::function<void(TBComPort* sender)> OnTxEmpty;

    void Open();
    void Close();
    bool IsOpen() const { return state_.load() != kClosed; }

    int SendText(const std::string& text);
    int ReceiveText(std::string& text, int count);
    int BeginWrite(const void* buffer, int count, TransferRecord* transfer);
    int BeginWriteText(const std::string& text, TransferRecord* transfer);
    int BeginRead(void* buffer, int count, TransferRecord* transfer);
    int BeginReadText(std::string& text, int count, TransferRecord* transfer);
    int AwaitTransfer(TransferRecord* transfer);
    // A write begun by BeginWrite, without waiting: hands the device what it
    // takes now and tells whether every byte has left the port (AwaitTransfer
    // then returns at once). While not, the event thread reports OnTxEmpty
    // once there is more to do: the device has room for the rest, or the
    // output has emptied. Raises as AwaitTransfer does when the write
    // time-out has expired, the transfer was aborted or the device failed.
    bool TransferDone(TransferRecord* transfer);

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

    // How Open reaches the device; by default the kernel's tty (OpenTtyDevice).
    // Takes effect at the next Open.
    void SetDeviceOpener(TDeviceOpener opener) { opener_ = std::move(opener); }

private:
    // TComEventTarget: what the event thread may ask of the port.
    void DeliverEvent(TPortEvent event) override;
    void PostEvent(TPortEvent event, std::uint64_t session) override;
    void RequestHandOff() override;
    int CharTimeUs() const override { return charTimeUs_; }
    // The UI thread's side of the two hand-offs, queued by name so that the
    // queued call is built by Qt alone.
    Q_INVOKABLE void ServeHandOff();
    Q_INVOKABLE void DeliverPosted(int event, qulonglong session);

    // Deliveries, one per event.
    void DoRxChar();
    void DoTxEmpty();
    void DoRing();
    void DoCTS();
    void DoDSR();
    void DoRLSD();
    void DoError();
    void DoRx80Full();

    void SetLine(int bit, bool on, bool closing);
    void TearDownDevice();
    // Hands the rest of a write to the device and waits until it has left
    // the port or the write time-out has expired.
    void FinishWrite(TransferRecord& t);
    void FinishRead(TransferRecord& t);

    TBaudRate baudRate_ = br9600;
    TByteSize byteSize_ = bs8;
    int inBufSize_ = 2048;
    int outBufSize_ = 2048;
    TParity parity_ = paNone;
    std::string port_ = "COM2";
    TSyncMethod syncMethod_ = smThreadSync;
    TStopBits stopBits_ = sb1;
    TComTimeouts timeouts_;

    // Closed, open, or open and being closed. IsOpen reads false only once
    // Close has finished with the port (its last step).
    enum TState : std::uint8_t { kClosed, kOpen, kClosing };
    std::atomic<TState> state_{kClosed};
    TDeviceOpener opener_;
    std::shared_ptr<TTtyDevice> device_;
    std::shared_ptr<TInputQueue> input_;
    std::shared_ptr<TComThread> thread_;
    bool holdsExclusive_ = false;  // this port set the tty's exclusive flag
    std::atomic<int> charTimeUs_{1042};
    std::atomic<std::uint64_t> session_{0};
    std::atomic<std::uint64_t> abortGeneration_{0};
    std::mutex postMutex_;  // orders a queued smWindowSync event before its delivery
};

}  // namespace rzk
