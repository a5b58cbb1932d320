#pragma once
// A serial driver of the test's own over a pseudo-terminal, for what a
// pseudo-terminal cannot show (its output queue is always empty): bytes go to
// the pseudo-terminal as usual, but the output queue is modelled. Written
// bytes leave at a set rate, or not at all (a USB device that has stopped
// taking data); a flush discards what is still queued.
#include "serial/bcport.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>

namespace rzk::test {

class OutputModel {
public:
    // bytesPerSecond 0: nothing ever leaves.
    explicit OutputModel(double bytesPerSecond) : rate_(bytesPerSecond) {}

    void SetRate(double bytesPerSecond)
    {
        std::lock_guard lock(m_);
        Advance();
        rate_ = bytesPerSecond;
    }
    void Written(int bytes)
    {
        std::lock_guard lock(m_);
        Advance();
        queued_ += bytes;
    }
    // What the driver reports; counts the looks, by thread.
    int Pending()
    {
        std::lock_guard lock(m_);
        Advance();
        (std::this_thread::get_id() == testThread_ ? testThreadLooks_ : otherThreadLooks_)++;
        return Rounded();
    }
    void Flushed()
    {
        std::lock_guard lock(m_);
        Advance();
        discarded_ += Rounded();
        queued_ = 0;
    }

    // Still queued now (not counted as a look).
    int StillQueued()
    {
        std::lock_guard lock(m_);
        Advance();
        return Rounded();
    }
    int Discarded()
    {
        std::lock_guard lock(m_);
        return discarded_;
    }
    int TestThreadLooks()
    {
        std::lock_guard lock(m_);
        return testThreadLooks_;
    }
    int EventThreadLooks()
    {
        std::lock_guard lock(m_);
        return otherThreadLooks_;
    }

private:
    using Clock = std::chrono::steady_clock;
    void Advance()
    {
        const auto now = Clock::now();
        queued_ = std::max(0.0, queued_ - std::chrono::duration<double>(now - last_).count() * rate_);
        last_ = now;
    }
    int Rounded() const { return static_cast<int>(std::ceil(queued_ - 1e-9)); }

    std::mutex m_;
    double rate_;
    double queued_ = 0;
    Clock::time_point last_ = Clock::now();
    int discarded_ = 0;
    int testThreadLooks_ = 0, otherThreadLooks_ = 0;
    std::thread::id testThread_ = std::this_thread::get_id();
};

class ModelledDevice : public TTtyDevice {
public:
    ModelledDevice(int fd, std::shared_ptr<OutputModel> model) : TTtyDevice(fd), model_(std::move(model)) {}

    ssize_t Write(const void* buffer, size_t count) override
    {
        const ssize_t k = TTtyDevice::Write(buffer, count);
        if (k > 0)
            model_->Written(static_cast<int>(k));
        return k;
    }
    int OutputPending(int& bytes) override
    {
        bytes = model_->Pending();
        return 0;
    }
    int Flush(bool input, bool output) override
    {
        if (output)
            model_->Flushed();
        return TTtyDevice::Flush(input, output);
    }

private:
    std::shared_ptr<OutputModel> model_;
};

// Makes the port open its device through the model.
inline void UseModel(TBComPort& port, std::shared_ptr<OutputModel> model)
{
    port.SetDeviceOpener([model](const std::string& path, int& error) -> std::unique_ptr<TTtyDevice> {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        error = fd < 0 ? errno : 0;
        if (fd < 0)
            return nullptr;
        return std::make_unique<ModelledDevice>(fd, model);
    });
}

}  // namespace rzk::test
