#pragma once
// A pseudo-terminal pair standing in for a serial device: the port opens the
// slave by its path; the test plays the device on the master side. The
// test also keeps a slave descriptor to look at the line settings.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace rzk::test {

class PtyPair {
public:
    PtyPair()
    {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = name;
            fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        }
    }
    ~PtyPair()
    {
        CloseMaster();
        if (slave_ >= 0)
            close(slave_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& Path() const { return path_; }
    int Slave() const { return slave_; }
    int Master() const { return master_; }
    void CloseMaster()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    // Bytes the port has not yet taken from the terminal (the port's event
    // thread moves them into its own queue as they arrive).
    int KernelUnread() const
    {
        int n = 0;
        ioctl(slave_, FIONREAD, &n);
        return n;
    }

    // The device sends.
    void Write(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t k = write(master_, bytes.data() + done, bytes.size() - done);
            if (k > 0) {
                done += static_cast<size_t>(k);
            } else {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
            }
        }
    }

    // The device receives: up to n bytes, waiting at most timeoutMs for them.
    std::string Read(size_t n, int timeoutMs = 2000)
    {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < n) {
            char buf[4096];
            const ssize_t k = read(master_, buf, std::min(sizeof buf, n - out.size()));
            if (k > 0) {
                out.append(buf, static_cast<size_t>(k));
                continue;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left.count()));
        }
        return out;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace rzk::test
