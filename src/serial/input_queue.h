#pragma once
// The port's input queue: the bytes the event thread has taken from the
// device and ReceiveText has not yet read, with its capacity (InBufSize), its
// lock, the two eventfds by which its reader and its filler wake each other,
// and the line errors noted since the last look.
#include "serial/com_types.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace rzk {

class TTtyDevice;

class TInputQueue {
public:
    TInputQueue();
    ~TInputQueue();
    TInputQueue(const TInputQueue&) = delete;
    TInputQueue& operator=(const TInputQueue&) = delete;

    // False when the OS refused the eventfds.
    bool Ok() const { return dataFd_ >= 0 && roomFd_ >= 0; }

    int Capacity() const { return capacity_; }
    // A new capacity may make room: the filler is woken.
    void SetCapacity(int bytes);
    int Size() const;
    bool HasRoom() const;

    struct TFill {
        int taken = 0;
        bool deviceGone = false;  // end of file (hang-up) or a device error
        bool crossed80 = false;   // the queue passed 80 % of its capacity
    };
    // The event thread: moves what the device holds into the queue, up to
    // the capacity; wakes a waiting reader.
    TFill FillFrom(TTtyDevice& device);
    // The reader: up to `count` bytes, from the queue first, then straight
    // from the device. Wakes the filler when it made room in a full queue.
    int Take(TTtyDevice& device, char* buffer, int count, bool& deviceGone);
    void Clear();

    // Line errors: flags noted by the event thread (CE_IOE for a lost device)
    // plus what the driver's counters show since the last call, which then
    // become the new baseline.
    void NoteErrorFlags(std::uint32_t flags);
    std::uint32_t TakeErrorFlags(TTtyDevice& device);
    // Takes the counters' baseline; false when the driver has no counters.
    bool StartCounting(TTtyDevice& device);

    // Readable when bytes were queued (a read waiting for more).
    int DataFd() const { return dataFd_; }
    void DrainDataSignal();
    // Readable when a read made room in a full queue, or the capacity changed
    // (the event thread).
    int RoomFd() const { return roomFd_; }
    void DrainRoomSignal();

private:
    mutable std::mutex m_;
    std::deque<char> bytes_;
    std::atomic<int> capacity_{2048};
    std::uint32_t pendingFlags_ = 0;
    bool counting_ = false;
    TLineCounters baseline_;
    int dataFd_ = -1;
    int roomFd_ = -1;
};

}  // namespace rzk
