#pragma once
// One open serial device and the kernel operations the port performs on it.
// The port and its event thread reach the device only through this class;
// a program or a test may put a driver of its own in its place
// (TBComPort::SetDeviceOpener), for what a pseudo-terminal cannot show:
// an output queue that drains slowly or not at all, a flush that loses bytes.
#include "serial/com_mapping.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>

namespace rzk {

class TTtyDevice {
public:
    // Takes over the descriptor (opened read-write, non-blocking).
    explicit TTtyDevice(int fd) : fd_(fd) {}
    virtual ~TTtyDevice();
    TTtyDevice(const TTtyDevice&) = delete;
    TTtyDevice& operator=(const TTtyDevice&) = delete;

    // The descriptor to wait on with poll(); -1 once closed.
    int Fd() const { return fd_; }
    // Closes the descriptor (and with it the flock); later operations fail.
    void Close();

    // read(2) and write(2): the count, or -1 with errno.
    virtual ssize_t Read(void* buffer, size_t count);
    virtual ssize_t Write(const void* buffer, size_t count);

    // The other operations return 0 or the errno of the refusal.
    virtual int Lock();                     // flock, exclusive, without waiting
    virtual int ExclusiveHeld(bool& held);  // TIOCGEXCL: the tty's exclusive flag is set
    virtual int SetExclusive(bool on);      // TIOCEXCL / TIOCNXCL
    virtual int ApplyLine(const TTermios& settings);
    // Bytes that have not yet left: the output queue, plus one while the
    // transmitter still holds a character (where the driver tells).
    virtual int OutputPending(int& bytes);
    virtual int InputQueued(int& bytes);  // FIONREAD
    virtual int Flush(bool input, bool output);
    virtual int ModemBits(int& bits);  // TIOCMGET
    virtual int ChangeModemBits(int bits, bool raise);
    virtual int Counters(TLineCounters& counters);  // TIOCGICOUNT

private:
    std::atomic<int> fd_;
};

// Opens a device for the port (read-write, no controlling terminal,
// non-blocking, close-on-exec). Null with the errno on failure.
std::unique_ptr<TTtyDevice> OpenTtyDevice(const std::string& path, int& error);

using TDeviceOpener = std::function<std::unique_ptr<TTtyDevice>(const std::string& path, int& error)>;

// The termios a descriptor holds, and setting it directly (tests, tools).
int ReadTermios(int fd, TTermios& settings);
int WriteTermios(int fd, const TTermios& settings);

}  // namespace rzk
