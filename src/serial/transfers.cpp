// TBComPort: reads and writes, with the time-out rules of ReadPlanFor and
// WritePlanFor. A write is finished when every byte has left the port, so
// that Close, which clears the device's queues, loses nothing a write has
// reported as sent.
#include "serial/bcport.h"

#include "serial/input_queue.h"
#include "serial/wakeups.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace rzk {

namespace {

using Clock = std::chrono::steady_clock;

bool WouldBlock(int err)
{
    return err == EAGAIN || err == EWOULDBLOCK;
}

// Hands the device as much of the write as it takes now: up to the end, or
// until it would block. A failed write is marked and raised.
void WriteWhatFits(TTtyDevice& device, TransferRecord& t)
{
    while (t.done < t.count) {
        const ssize_t k = device.Write(t.buffer + t.done, static_cast<size_t>(t.count - t.done));
        if (k > 0) {
            t.done += static_cast<int>(k);
            continue;
        }
        if (k < 0 && errno == EINTR)
            continue;
        if (k < 0 && WouldBlock(errno))
            break;
        t.failed = true;
        RaiseComError(TComMessage::WriteError);
    }
}

}  // namespace

TransferRecord* NewTransfer()
{
    return new TransferRecord();
}

void FreeTransfer(TransferRecord*& transfer)
{
    delete transfer;
    transfer = nullptr;
}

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
    t.write = WritePlanFor(timeouts_, t.count);
    if (!device_ || !buffer)
        RaiseComError(TComMessage::WriteError);
    t.started = true;
    WriteWhatFits(*device_, t);
    if (t.done == t.count && thread_)
        thread_->WatchOutput();
    return t.done;
}

bool TBComPort::TransferDone(TransferRecord* transfer)
{
    if (!transfer)
        RaiseComError(TComMessage::BadAsync);
    TransferRecord& t = *transfer;
    if (t.Kind != TransferRecord::tkWrite || !t.started || t.complete)
        return true;  // a read, a write never started, or one already finished
    if (t.failed)
        RaiseComError(TComMessage::WriteError);
    if (t.abortGeneration != abortGeneration_ || !device_) {
        t.failed = true;
        RaiseComError(TComMessage::WriteError);
    }
    WriteWhatFits(*device_, t);
    bool left = false;
    if (t.done == t.count) {
        int queued = 0;
        if (const int err = device_->OutputPending(queued); err != 0) {
            if (err != ENOTTY && err != EINVAL) {
                t.failed = true;
                RaiseComError(TComMessage::WriteError);
            }
            left = true;  // the device cannot tell: handed over is all we know
        } else {
            left = queued == 0;
        }
    }
    if (left) {
        t.complete = true;
        return true;
    }
    if (t.write.limited && MsUntil(t.start + std::chrono::milliseconds(t.write.totalMs)) == 0) {
        t.failed = true;
        RaiseComError(TComMessage::WriteError);
    }
    if (thread_) {
        if (t.done < t.count)
            thread_->WatchRoom();
        else
            thread_->WatchOutput();
    }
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
    t.read = ReadPlanFor(timeouts_, t.count);
    if (!device_ || !input_ || (!buffer && t.count > 0))
        RaiseComError(TComMessage::ReadError);
    t.started = true;
    input_->DrainDataSignal();
    bool gone = false;
    t.done = input_->Take(*device_, t.buffer, t.count, gone);
    if (gone && t.done == 0) {
        t.failed = true;
        RaiseComError(TComMessage::ReadError);
    }
    t.complete = t.done >= t.count || t.read.atOnce || gone || (t.read.firstByteOnly && t.done > 0);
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
    if (t.abortGeneration != abortGeneration_ || !device_ || !input_) {
        t.failed = true;
        RaiseComError(failure);
    }
    try {
        if (t.Kind == TransferRecord::tkWrite)
            FinishWrite(t);
        else
            FinishRead(t);
    } catch (...) {
        t.failed = true;
        throw;
    }
    t.complete = true;
    return t.done;
}

void TBComPort::FinishWrite(TransferRecord& t)
{
    const auto deadline = t.start + std::chrono::milliseconds(t.write.totalMs);
    // The time left before the write time-out; fails once it has expired.
    const auto timeLeft = [&] {
        if (!t.write.limited)
            return -1;
        const int left = MsUntil(deadline);
        if (left == 0)
            RaiseComError(TComMessage::WriteError);
        return left;
    };
    // Hand the rest to the device as it makes room.
    const bool handedOver = t.done == t.count;
    while (t.done < t.count) {
        pollfd p{device_->Fd(), POLLOUT, 0};
        const int r = poll(&p, 1, timeLeft());
        if (r < 0 && errno != EINTR)
            RaiseComError(TComMessage::WriteError);
        if (r <= 0)
            continue;
        const ssize_t k = device_->Write(t.buffer + t.done, static_cast<size_t>(t.count - t.done));
        if (k > 0)
            t.done += static_cast<int>(k);
        else if (k < 0 && errno != EINTR && !WouldBlock(errno))
            RaiseComError(TComMessage::WriteError);
    }
    if (!handedOver && thread_)
        thread_->WatchOutput();
    // Wait until the bytes have left the port: looked at after the time they
    // need on the line, less often while the device takes nothing.
    int lastQueued = -1, lastWait = 0;
    for (;;) {
        int queued = 0;
        if (const int err = device_->OutputPending(queued); err != 0) {
            if (err == ENOTTY || err == EINVAL)
                return;  // the device cannot tell: handed over is all we know
            RaiseComError(TComMessage::WriteError);
        }
        if (queued == 0)
            return;
        lastWait = NextOutputCheckMs(lastQueued, queued, lastWait, charTimeUs_);
        lastQueued = queued;
        const int left = timeLeft();
        poll(nullptr, 0, left < 0 ? lastWait : std::min(lastWait, left));
    }
}

void TBComPort::FinishRead(TransferRecord& t)
{
    // Wait for more bytes until the count is reached or a time-out ends the read.
    const auto totalDeadline = t.start + std::chrono::milliseconds(t.read.totalMs);
    bool gone = false;
    while (t.done < t.count && !gone) {
        if (t.read.firstByteOnly && t.done > 0)
            break;
        int timeout = -1;
        if (t.read.limited)
            timeout = MsUntil(totalDeadline);
        if (t.read.intervalMs != 0 && t.done > 0) {
            const int interval = MsUntil(t.lastByte + std::chrono::milliseconds(t.read.intervalMs));
            timeout = timeout < 0 ? interval : std::min(timeout, interval);
        }
        if (timeout == 0)
            break;
        pollfd p[2] = {{device_->Fd(), POLLIN, 0}, {input_->DataFd(), POLLIN, 0}};
        const int r = poll(p, 2, timeout);
        if (r < 0 && errno != EINTR)
            RaiseComError(TComMessage::ReadError);
        if (r <= 0)
            continue;
        input_->DrainDataSignal();
        const int got = input_->Take(*device_, t.buffer + t.done, t.count - t.done, gone);
        if (got > 0) {
            t.done += got;
            t.lastByte = Clock::now();
        }
    }
    if (gone && t.done == 0)
        RaiseComError(TComMessage::ReadError);
}

}  // namespace rzk
