#include "serial/com_thread.h"

#include "serial/com_mapping.h"
#include "serial/com_messages.h"
#include "serial/input_queue.h"
#include "serial/tty_device.h"
#include "serial/wakeups.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rzk {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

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

    void Serve(TComThread& thread, bool byClose)
    {
        TPortEvents ev;
        {
            std::lock_guard lock(m);
            if (state != Posted)
                return;
            state = Running;
            servedByClose = byClose;
            ev = events;
        }
        thread.DeliverBatch(ev);
        {
            std::lock_guard lock(m);
            state = Done;
        }
        cv.notify_all();
    }
};

TComThread::TComThread(TSetup setup)
    : target_(setup.target), device_(std::move(setup.device)), input_(std::move(setup.input)), sync_(setup.sync),
      session_(setup.session), counters_(setup.counters), handOff_(std::make_shared<TComHandOff>())
{
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    writeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (stopFd_ < 0 || writeFd_ < 0) {
        for (int fd : {stopFd_, writeFd_})
            if (fd >= 0)
                close(fd);
        RaiseComError(TComMessage::SetupComm);
    }
    if (counters_)
        counters_ = device_->Counters(lastCounters_) == 0;
}

TComThread::~TComThread()
{
    if (thread_.joinable())
        thread_.detach();
    close(stopFd_);
    close(writeFd_);
}

void TComThread::Start()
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

void TComThread::Stop()
{
    {
        std::lock_guard lock(handOff_->m);
        handOff_->stop = true;
    }
    handOff_->cv.notify_all();
    SignalEvent(stopFd_);
    if (!thread_.joinable())
        return;
    if (std::this_thread::get_id() == thread_.get_id()) {
        // Closed by a handler running on this thread: the thread ends by
        // itself once the handler returns, touching nothing more.
        detached_ = true;
        thread_.detach();
        ExitSteps();
        return;
    }
    handOff_->Serve(*this, true);
    thread_.join();
}

void TComThread::Release()
{
    released_ = true;
}

void TComThread::WatchOutput()
{
    writeDone_ = true;
    SignalEvent(writeFd_);
}

void TComThread::WatchRoom()
{
    roomWanted_ = true;
    SignalEvent(writeFd_);
}

void TComThread::ServeHandOff()
{
    handOff_->Serve(*this, false);
}

bool TComThread::StopRequested() const
{
    std::lock_guard lock(handOff_->m);
    return handOff_->stop;
}

void TComThread::DeliverBatch(TPortEvents events)
{
    for (TPortEvent e : kDeliveryOrder) {
        if (!events.Contains(e))
            continue;
        if (released_)
            return;  // closed by a handler: the port may be gone already
        RunReported([&] { target_->DeliverEvent(e); });
    }
}

bool TComThread::HandOver(TPortEvents events)
{
    PendingEvents = events;
    if (sync_ == smWindowSync) {
        for (TPortEvent e : kDeliveryOrder)
            if (events.Contains(e))
                target_->PostEvent(e, session_);
        return !StopRequested();
    }
    if (sync_ == smNone || !QCoreApplication::instance()) {
        DeliverBatch(events);
        return !released_ && !detached_ && !StopRequested();
    }
    auto h = handOff_;
    std::unique_lock lock(h->m);
    if (h->stop)
        return false;
    h->state = TComHandOff::Posted;
    h->events = events;
    h->servedByClose = false;
    // Requested under the lock, which Serve takes first: the queued call is
    // made before the UI thread can run it (an order that ThreadSanitizer,
    // blind to Qt's own locks, can see).
    target_->RequestHandOff();
    // Wait until the handlers have run. When a handler closes the port (the
    // batch is running on the UI thread and Close is waiting for this
    // thread) the thread leaves at once.
    h->cv.wait(lock, [&] {
        return h->state == TComHandOff::Done || (h->stop && h->state == TComHandOff::Running && !h->servedByClose);
    });
    if (h->state == TComHandOff::Done)
        h->state = TComHandOff::Idle;
    return !h->stop;
}

void TComThread::Execute() noexcept
{
    try {
        Loop();
    } catch (const std::exception& e) {
        ReportPortError(e.what());
    } catch (...) {
        ReportPortError("Ошибка потока событий порта");
    }
}

void TComThread::Loop()
{
    bool hungUp = false;
    // The output watch after a write: when to look next, what was queued at
    // the last look and how long the last wait was.
    bool watching = false;
    Clock::time_point nextLook{};
    int lastQueued = -1, lastWait = 0;
    // A write the device took only in part waits for room.
    bool wantRoom = false;
    TPortEvents events;
    for (;;) {
        if (roomWanted_.exchange(false))
            wantRoom = true;
        if (writeDone_.exchange(false)) {
            watching = true;
            nextLook = Clock::now();
            lastQueued = -1;
            lastWait = 0;
        }
        if (watching && Clock::now() >= nextLook) {
            int queued = 0;
            if (device_->OutputPending(queued) != 0 || queued <= 0) {
                watching = false;
                events.Include(peTxEmpty);
            } else {
                lastWait = NextOutputCheckMs(lastQueued, queued, lastWait, target_->CharTimeUs());
                lastQueued = queued;
                nextLook = Clock::now() + std::chrono::milliseconds(lastWait);
            }
        }
        if (!events.Empty()) {
            if (!HandOver(events))
                break;
            events = {};
            continue;
        }
        pollfd fds[4] = {{stopFd_, POLLIN, 0}, {writeFd_, POLLIN, 0}, {input_->RoomFd(), POLLIN, 0}, {-1, 0, 0}};
        // A lost device would report POLLHUP for ever: it is left out once
        // seen. While the input queue is full only a hang-up is waited for.
        const bool room = input_->HasRoom();
        if (!hungUp) {
            fds[3].fd = device_->Fd();
            fds[3].events = static_cast<short>((room ? POLLIN : 0) | (wantRoom ? POLLOUT : 0));
        }
        const int r = poll(fds, 4, watching ? MsUntil(nextLook) : -1);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;  // a failed wait ends the thread
        }
        if (fds[0].revents)
            break;
        if (fds[1].revents)
            DrainEvent(writeFd_);
        if (fds[2].revents)
            input_->DrainRoomSignal();
        if (fds[3].revents & POLLOUT) {
            wantRoom = false;
            events.Include(peTxEmpty);
        }
        if (fds[3].revents & ~POLLOUT) {
            TInputQueue::TFill fill;
            if (room)
                fill = input_->FillFrom(*device_);
            else
                fill.deviceGone = (fds[3].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
            if (fill.taken > 0)
                events.Include(peRxChar);
            if (fill.crossed80)
                events.Include(peRx80Full);
            if (fill.deviceGone) {
                hungUp = true;
                input_->NoteErrorFlags(kLineErrorIO);
                events.Include(peError);
            }
        }
        if (counters_ && !hungUp) {
            TLineCounters now;
            if (device_->Counters(now) == 0) {
                const TPortEvents modem = CountersToModemEvents(lastCounters_, now);
                for (TPortEvent e : {peCTS, peDSR, peRing, peRLSD})
                    if (modem.Contains(e))
                        events.Include(e);
                if (CountersToErrorFlags(lastCounters_, now) != 0)
                    events.Include(peError);
                lastCounters_ = now;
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
    if (!detached_)
        ExitSteps();
}

void TComThread::ExitSteps()
{
    // The output queue holds only what no write has reported as sent (a write
    // returns once its bytes have left), so clearing it loses nothing that was
    // promised, and close() does not wait for a device that takes nothing.
    // An empty one is left alone: a pseudo-terminal's flush would discard what
    // its other side has not yet read.
    int queued = 0;
    const bool output = device_->OutputPending(queued) == 0 && queued > 0;
    device_->Flush(true, output);
    input_->Clear();
}

}  // namespace rzk
