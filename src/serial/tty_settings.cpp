// termios2 from the kernel's headers; must not meet <termios.h>.
#include "serial/tty_settings.h"

#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace rzk {

int ApplyTtyLine(int fd, const TTtyLine& line)
{
    // The current settings are read first so that c_line keeps its value; every flag word and
    // control character is then rewritten from scratch below.
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    t.c_iflag = 0;
    if (line.parity != 0)
        t.c_iflag |= INPCK;  // a byte with a parity error is read as 0
    t.c_oflag = 0;
    t.c_lflag = 0;
    // BOTHER in the output speed bits, and shifted by IBSHIFT into the input speed bits, makes the
    // kernel take c_ospeed and c_ispeed as plain bit rates; CLOCAL ignores the modem lines and
    // CREAD turns the receiver on.
    t.c_cflag = CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    switch (line.dataBits) {
    case 5:
        t.c_cflag |= CS5;
        break;
    case 6:
        t.c_cflag |= CS6;
        break;
    case 7:
        t.c_cflag |= CS7;
        break;
    // Any dataBits outside 5..7, 8 included, gives eight data bits.
    default:
        t.c_cflag |= CS8;
        break;
    }
    switch (line.parity) {
    case 1:
        t.c_cflag |= PARENB | PARODD;
        break;
    case 2:
        t.c_cflag |= PARENB;
        break;
    // CMSPAR makes the parity bit fixed: with PARODD it is always 1 (mark), without it always 0
    // (space).
    case 3:
        t.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 4:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    // Parity 0 and any value outside 1..4 leave parity off.
    default:
        break;
    }
    if (line.twoStop)
        t.c_cflag |= CSTOPB;
    for (auto& c : t.c_cc)
        c = 0;
    // VMIN 1: on the non-blocking descriptor an empty queue reads as EAGAIN,
    // so a read of 0 bytes means the device has hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_ispeed = static_cast<speed_t>(line.baud);
    t.c_ospeed = static_cast<speed_t>(line.baud);
    if (ioctl(fd, TCSETS2, &t) != 0)
        return errno;
    return 0;
}

int ReadTtyLine(int fd, TTtyLine& line, unsigned* lflag, unsigned* iflag, unsigned* oflag)
{
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    // The rate is read back from the output speed alone.
    line.baud = static_cast<int>(t.c_ospeed);
    switch (t.c_cflag & CSIZE) {
    case CS5:
        line.dataBits = 5;
        break;
    case CS6:
        line.dataBits = 6;
        break;
    case CS7:
        line.dataBits = 7;
        break;
    default:
        line.dataBits = 8;
        break;
    }
    // Decodes onto the same 0..4 codes ApplyTtyLine writes, e.g. PARENB|CMSPAR|PARODD gives 3
    // (mark).
    if (!(t.c_cflag & PARENB))
        line.parity = 0;
    else if (t.c_cflag & CMSPAR)
        line.parity = (t.c_cflag & PARODD) ? 3 : 4;
    else
        line.parity = (t.c_cflag & PARODD) ? 1 : 2;
    line.twoStop = (t.c_cflag & CSTOPB) != 0;
    if (lflag)
        *lflag = t.c_lflag;
    if (iflag)
        *iflag = t.c_iflag;
    if (oflag)
        *oflag = t.c_oflag;
    return 0;
}

}  // namespace rzk
