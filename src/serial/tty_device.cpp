// termios2 from the kernel's headers; must not meet <termios.h>.
#include "serial/tty_device.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rzk {

namespace {

// Turns an ioctl or flock result into the 0-or-errno form every device method returns: 0 stays 0,
// and any other result yields the errno of the failed call, so it has to be called right after
// that call, before anything else can change errno.
int Result(int r)
{
    return r == 0 ? 0 : errno;
}

// Every field of the settings beside the kernel's own, handed to op(ours,
// kernel's): one list for both directions.
template <typename Ours, typename Kernel, typename Op> void EachField(Ours& s, Kernel& t, Op op)
{
    // The loop below walks s.cc by its size and indexes t.c_cc with the same index, so both arrays
    // must be the same size or the copy would run past one of them.
    static_assert(sizeof(s.cc) == sizeof(t.c_cc));
    op(s.iflag, t.c_iflag);
    op(s.oflag, t.c_oflag);
    op(s.cflag, t.c_cflag);
    op(s.lflag, t.c_lflag);
    op(s.line, t.c_line);
    for (size_t i = 0; i < sizeof s.cc; ++i)
        op(s.cc[i], t.c_cc[i]);
    op(s.ispeed, t.c_ispeed);
    op(s.ospeed, t.c_ospeed);
}

termios2 ToKernel(const TTermios& s)
{
    termios2 t{};
    // Starts from a zeroed termios2 and copies each of our fields into the kernel's; ReadTermios
    // uses the same field list with the assignment reversed, so a field added to EachField is
    // carried in both directions.
    EachField(s, t, [](const auto& ours, auto& kernel) { kernel = ours; });
    return t;
}

}  // namespace

int ReadTermios(int fd, TTermios& s)
{
    termios2 t{};
    // On a failed TCGETS2, s is left as it was; fields are copied out only after a successful
    // read.
    if (ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    EachField(s, t, [](auto& ours, const auto& kernel) { ours = kernel; });
    return 0;
}

int WriteTermios(int fd, const TTermios& s)
{
    const termios2 t = ToKernel(s);
    return Result(ioctl(fd, TCSETS2, &t));
}

TTtyDevice::~TTtyDevice()
{
    Close();
}

void TTtyDevice::Close()
{
    // Swapping in -1 atomically means the descriptor is closed only once, even when Close runs
    // again from the destructor or from two threads.
    const int fd = fd_.exchange(-1);
    if (fd >= 0)
        close(fd);
}

ssize_t TTtyDevice::Read(void* buffer, size_t count)
{
    return read(fd_, buffer, count);
}

ssize_t TTtyDevice::Write(const void* buffer, size_t count)
{
    return write(fd_, buffer, count);
}

int TTtyDevice::Lock()
{
    // LOCK_NB makes the call fail at once (EWOULDBLOCK) when another open of the device holds the
    // lock, instead of waiting for it.
    return Result(flock(fd_, LOCK_EX | LOCK_NB));
}

int TTtyDevice::ExclusiveHeld(bool& held)
{
    int flag = 0;
    if (ioctl(fd_, TIOCGEXCL, &flag) != 0)
        return errno;
    held = flag != 0;
    return 0;
}

int TTtyDevice::SetExclusive(bool on)
{
    return Result(ioctl(fd_, on ? TIOCEXCL : TIOCNXCL));
}

int TTtyDevice::ApplyLine(const TTermios& settings)
{
    return WriteTermios(fd_, settings);
}

int TTtyDevice::OutputPending(int& bytes)
{
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0)
        return errno;
    bytes = queued > 0 ? queued : 0;
    // The queue is empty; a UART may still be shifting out its last characters.
    unsigned lsr = 0;
    // A driver that does not answer TIOCSERGETLSR, such as a pseudo-terminal, leaves bytes at 0
    // and the call still succeeds; when it answers with the transmitter-empty bit clear, one byte
    // is reported so that callers keep waiting.
    if (bytes == 0 && ioctl(fd_, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT))
        bytes = 1;
    return 0;
}

int TTtyDevice::InputQueued(int& bytes)
{
    return Result(ioctl(fd_, FIONREAD, &bytes));
}

int TTtyDevice::Flush(bool input, bool output)
{
    if (!input && !output)
        return 0;
    // Both directions give TCIOFLUSH, input alone TCIFLUSH, output alone TCOFLUSH; asking for
    // neither returns 0 above without an ioctl.
    return Result(ioctl(fd_, TCFLSH, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH));
}

int TTtyDevice::ModemBits(int& bits)
{
    return Result(ioctl(fd_, TIOCMGET, &bits));
}

int TTtyDevice::ChangeModemBits(int bits, bool raise)
{
    // TIOCMBIS sets and TIOCMBIC clears only the bits named in bits; the other modem lines keep
    // their state.
    return Result(ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &bits));
}

int TTtyDevice::Counters(TLineCounters& c)
{
    serial_icounter_struct ic{};
    if (ioctl(fd_, TIOCGICOUNT, &ic) != 0)
        return errno;
    c.cts = ic.cts;
    c.dsr = ic.dsr;
    c.rng = ic.rng;
    c.dcd = ic.dcd;
    c.frame = ic.frame;
    c.overrun = ic.overrun;
    c.parity = ic.parity;
    c.brk = ic.brk;
    c.bufOverrun = ic.buf_overrun;
    return 0;
}

std::unique_ptr<TTtyDevice> OpenTtyDevice(const std::string& path, int& error)
{
    // O_NONBLOCK keeps the open from waiting for carrier and makes an empty read return EAGAIN;
    // O_NOCTTY keeps the port from becoming the process's controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    // error is reset on success, so the caller may test either it or the pointer.
    error = 0;
    return std::make_unique<TTtyDevice>(fd);
}

}  // namespace rzk
