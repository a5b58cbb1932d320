#pragma once
// TComThread: the event thread of an open port. It waits in poll() on the
// device, its stop and write eventfds and the input queue's room eventfd,
// never by polling in a loop; moves received bytes into the input queue,
// watches the output queue after a write, reads the driver's counters, and
// hands each batch of events over by the port's SyncMethod.
//
// The thread reaches its port only through TComEventTarget, and only until
// the port releases it (Close): from then on nothing of the port is touched,
// so the port's owner may delete it as soon as IsOpen reads false, even while
// a handler on this thread (smNone) is still returning.
#include "serial/com_types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace rzk {

class TInputQueue;
class TTtyDevice;

// What the event thread may ask of its port.
class TComEventTarget {
public:
    // Runs the handler of one event on the calling thread.
    virtual void DeliverEvent(TPortEvent event) = 0;
    // Queues one event for the UI thread (smWindowSync); events of an older
    // session arrive after Close and are dropped there.
    virtual void PostEvent(TPortEvent event, std::uint64_t session) = 0;
    // Asks the UI thread to run ServeHandOff of the port's thread
    // (smThreadSync). Nothing of the event thread travels with the request:
    // the batch waits in the hand-off, under its lock.
    virtual void RequestHandOff() = 0;
    // How long one character takes on the line (it may change at any time).
    virtual int CharTimeUs() const = 0;

protected:
    ~TComEventTarget() = default;
};

struct TComHandOff;

class TComThread : public std::enable_shared_from_this<TComThread> {
public:
    struct TSetup {
        TComEventTarget* target = nullptr;
        std::shared_ptr<TTtyDevice> device;
        std::shared_ptr<TInputQueue> input;
        TSyncMethod sync = smThreadSync;
        std::uint64_t session = 0;
        bool counters = false;  // the driver keeps line counters
    };
    // Raises "Ошибка функции SetupComm" when the OS refuses the thread's handles.
    explicit TComThread(TSetup setup);
    ~TComThread();
    TComThread(const TComThread&) = delete;
    TComThread& operator=(const TComThread&) = delete;

    void Start();
    // Tells the thread to end and waits for it; a hand-off it is waiting on
    // runs here first, so Close never deadlocks with it. Called on the thread
    // itself (a handler closing the port under smNone) it takes the exit
    // steps at once and lets the thread end by itself.
    void Stop();
    // The port is gone for this thread: no more deliveries, no more calls.
    void Release();
    // A write has handed bytes to the device: watch the output until it is empty.
    void WatchOutput();
    // A write waits for room in the device: report peTxEmpty once it has some.
    void WatchRoom();
    // The UI thread: delivers the batch the thread is waiting on, if any.
    void ServeHandOff();

    // The events of the last wake-up.
    TPortEvents PendingEvents;

private:
    friend struct TComHandOff;
    void Execute() noexcept;
    void Loop();
    bool HandOver(TPortEvents events);
    // Delivers one batch in the fixed order while the port holds this thread.
    void DeliverBatch(TPortEvents events);
    bool StopRequested() const;
    // Clears the device's input queue and the port's, and the device's output
    // queue when bytes that no write has reported as sent still wait there.
    void ExitSteps();

    TComEventTarget* target_;
    std::shared_ptr<TTtyDevice> device_;
    std::shared_ptr<TInputQueue> input_;
    TSyncMethod sync_;
    std::uint64_t session_;
    bool counters_;
    TLineCounters lastCounters_;
    int stopFd_ = -1;
    int writeFd_ = -1;
    std::atomic<bool> writeDone_{false};
    std::atomic<bool> roomWanted_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> detached_{false};
    std::shared_ptr<TComHandOff> handOff_;
    std::thread thread_;
};

}  // namespace rzk
