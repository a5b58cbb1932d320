/*
 * Buffers bytes received from a tty device between the event thread and the reader, all under one
 * mutex. FillFrom reads from the device until the queue reaches capacity or the device has nothing
 * more, then signals dataFd_. Take hands out queued bytes first and then reads straight from the
 * device; when it frees a full queue it signals roomFd_, which wakes the event thread's poll so it
 * reads again. Error flags noted by the event thread and changes in the driver's counters wait
 * here until TakeErrorFlags.
 */
#include "serial/input_queue.h"

#include "serial/com_mapping.h"
#include "serial/tty_device.h"
#include "serial/wakeups.h"

#include <algorithm>
#include <cerrno>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rzk {

TInputQueue::TInputQueue()
{
    dataFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    roomFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TInputQueue::~TInputQueue()
{
    for (int fd : {dataFd_, roomFd_})
        if (fd >= 0)
            close(fd);
}

void TInputQueue::SetCapacity(int bytes)
{
    capacity_ = bytes;
    // A larger capacity can free room while the event thread waits only for a hang-up; the signal
    // wakes it to check HasRoom again.
    SignalEvent(roomFd_);
}

int TInputQueue::Size() const
{
    std::lock_guard lock(m_);
    return static_cast<int>(bytes_.size());
}

bool TInputQueue::HasRoom() const
{
    std::lock_guard lock(m_);
    return static_cast<int>(bytes_.size()) < capacity_;
}

TInputQueue::TFill TInputQueue::FillFrom(TTtyDevice& device)
{
    TFill fill;
    std::lock_guard lock(m_);
    const int capacity = capacity_;
    // The 80% mark, rounded up: capacity 4096 gives 4096 - 819 = 3277.
    const int threshold = capacity - capacity / 5;
    const int before = static_cast<int>(bytes_.size());
    int room = capacity - before;
    char buf[4096];
    while (room > 0) {
        // Each read is bounded by the remaining room as well as buf, so the queue never grows past
        // capacity.
        const ssize_t k = device.Read(buf, std::min<size_t>(sizeof buf, static_cast<size_t>(room)));
        if (k > 0) {
            bytes_.insert(bytes_.end(), buf, buf + k);
            room -= static_cast<int>(k);
            fill.taken += static_cast<int>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        // EAGAIN means the non-blocking device is empty for now; end of file or any other error
        // counts as the device gone.
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        fill.deviceGone = true;
        break;
    }
    const int after = static_cast<int>(bytes_.size());
    // True only for the fill that crosses the mark: 3000 to 3400 with mark 3277 is true, a later
    // fill from 3400 is false.
    fill.crossed80 = before < threshold && after >= threshold;
    if (fill.taken > 0)
        SignalEvent(dataFd_);
    return fill;
}

int TInputQueue::Take(TTtyDevice& device, char* buffer, int count, bool& deviceGone)
{
    std::lock_guard lock(m_);
    // Measured before removing, so room is signalled only on the change from full, which is when
    // the event thread waits on roomFd_.
    const bool wasFull = static_cast<int>(bytes_.size()) >= capacity_;
    int done = std::min<int>(count, static_cast<int>(bytes_.size()));
    std::copy_n(bytes_.begin(), done, buffer);
    bytes_.erase(bytes_.begin(), bytes_.begin() + done);
    // Queued bytes go first to keep the order received; the device is read only for the rest.
    while (done < count) {
        const ssize_t k = device.Read(buffer + done, static_cast<size_t>(count - done));
        if (k > 0) {
            done += static_cast<int>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        deviceGone = true;
        break;
    }
    if (wasFull && static_cast<int>(bytes_.size()) < capacity_)
        SignalEvent(roomFd_);
    return done;
}

void TInputQueue::Clear()
{
    std::lock_guard lock(m_);
    bytes_.clear();
    pendingFlags_ = 0;
}

void TInputQueue::NoteErrorFlags(std::uint32_t flags)
{
    std::lock_guard lock(m_);
    pendingFlags_ |= flags;
}

std::uint32_t TInputQueue::TakeErrorFlags(TTtyDevice& device)
{
    std::lock_guard lock(m_);
    std::uint32_t flags = pendingFlags_;
    pendingFlags_ = 0;
    TLineCounters now;
    if (counting_ && device.Counters(now) == 0) {
        // The baseline moves on, so each counter change is reported once.
        flags |= CountersToErrorFlags(baseline_, now);
        baseline_ = now;
    }
    return flags;
}

bool TInputQueue::StartCounting(TTtyDevice& device)
{
    std::lock_guard lock(m_);
    // Counts only changes after now; counting stays off when the driver refuses its counters.
    counting_ = device.Counters(baseline_) == 0;
    return counting_;
}

void TInputQueue::DrainDataSignal()
{
    DrainEvent(dataFd_);
}

void TInputQueue::DrainRoomSignal()
{
    DrainEvent(roomFd_);
}

}  // namespace rzk
