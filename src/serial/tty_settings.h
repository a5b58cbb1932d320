#pragma once
// Line settings of a Linux tty through termios2, so that any rate can be set
// (BOTHER). Kept apart from <termios.h>, whose struct termios clashes with
// the kernel's.

namespace rzk {

struct TTtyLine {
    int baud = 9600;       // bit/s
    int dataBits = 8;      // 5..8
    int parity = 0;        // 0 none, 1 odd, 2 even, 3 mark, 4 space
    bool twoStop = false;  // CSTOPB: two stop bits (one and a half with 5 data bits)
};

// Puts the tty in raw 8-bit mode with the given line: no echo, no line
// editing, no signals, no CR/LF translation, no software or hardware flow
// control, the descriptor is non-blocking (VMIN 1, VTIME 0: an empty
// queue reads as EAGAIN, a hang-up as 0 bytes), parity checked when enabled.
// Returns 0 or the errno of the refusal.
int ApplyTtyLine(int fd, const TTtyLine& line);

// Reads back the rate and character size the tty holds (tests).
int ReadTtyLine(int fd, TTtyLine& line, unsigned* lflag = nullptr, unsigned* iflag = nullptr,
                unsigned* oflag = nullptr);

}  // namespace rzk
