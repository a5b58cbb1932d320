// The termios of the line settings, built from the port's properties without
// a terminal (a pseudo-terminal keeps 8 data bits and no parity whatever it
// is asked, so only here can size and parity be seen), and the time one
// character takes on the line.
//
// The kernel's own termbits, not <termios.h>: this file opens no terminal.
#include "serial/com_mapping.h"

#include <asm/termbits.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace rzk {
namespace {

// What the line discipline queues for the program when a byte arrives with a
// parity or framing error, by the input modes (the kernel's n_tty rule).
std::string ErrorByteHandedOver(std::uint32_t iflag, char byte)
{
    if (!(iflag & INPCK))
        return std::string(1, byte);
    if (iflag & IGNPAR)
        return {};
    if (iflag & PARMRK)
        return std::string("\377\0", 2) + byte;
    return std::string(1, '\0');
}

// The line as a reader of the termios sees it.
struct Line {
    std::uint32_t rate = 0;
    int dataBits = 0;
    char parity = '?';                // N, O, E, M, S
    std::string stopBits;             // "1", "1.5", "2"
    bool anyRate = false;             // BOTHER both ways, the same rate both ways
    bool linesDropOnRelease = false;  // HUPCL
    bool receiverOnNoModemControl = false;
    bool raw = false;       // no echo, editing, signals, translation, flow control
    std::string errorByte;  // what an 0xC1 received with a parity error becomes
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Line& l)
{
    return os << l.rate << " " << l.dataBits << l.parity << l.stopBits << (l.anyRate ? " BOTHER" : "")
              << (l.linesDropOnRelease ? " HUPCL" : "") << (l.receiverOnNoModemControl ? " CREAD|CLOCAL" : "")
              << (l.raw ? " raw" : "") << " error byte " << testing::PrintToString(l.errorByte);
}

Line Read(const TTermios& t)
{
    Line l;
    l.rate = t.ospeed;
    l.anyRate = (t.cflag & CBAUD) == BOTHER && ((t.cflag >> IBSHIFT) & CBAUD) == BOTHER && t.ispeed == t.ospeed;
    switch (t.cflag & CSIZE) {
    case CS5:
        l.dataBits = 5;
        break;
    case CS6:
        l.dataBits = 6;
        break;
    case CS7:
        l.dataBits = 7;
        break;
    default:
        l.dataBits = 8;
        break;
    }
    if (!(t.cflag & PARENB))
        l.parity = 'N';
    else if (t.cflag & CMSPAR)
        l.parity = (t.cflag & PARODD) ? 'M' : 'S';  // stick parity: odd flag = mark
    else
        l.parity = (t.cflag & PARODD) ? 'O' : 'E';
    l.stopBits = !(t.cflag & CSTOPB) ? "1" : l.dataBits == 5 ? "1.5" : "2";
    l.linesDropOnRelease = (t.cflag & HUPCL) != 0;
    l.receiverOnNoModemControl = (t.cflag & CREAD) && (t.cflag & CLOCAL) && !(t.cflag & CRTSCTS);
    l.raw = !(t.lflag & (ECHO | ECHONL | ICANON | ISIG | IEXTEN)) && !(t.oflag & OPOST) &&
            !(t.iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT)) && t.cc[VMIN] == 1 &&
            t.cc[VTIME] == 0;
    l.errorByte = ErrorByteHandedOver(t.iflag, '\xC1');
    return l;
}

TEST(LineSettings, EveryRateSizeParityAndStopBits)
{
    const std::pair<TBaudRate, std::uint32_t> rates[] = {
        {br110, 110},     {br300, 300},     {br600, 600},       {br1200, 1200},     {br2400, 2400},
        {br4800, 4800},   {br9600, 9600},   {br14400, 14400},   {br19200, 19200},   {br38400, 38400},
        {br56000, 56000}, {br57600, 57600}, {br115200, 115200}, {br128000, 128000}, {br256000, 256000}};
    const std::pair<TByteSize, int> sizes[] = {{bs5, 5}, {bs6, 6}, {bs7, 7}, {bs8, 8}};
    const std::pair<TParity, char> parities[] = {
        {paNone, 'N'}, {paOdd, 'O'}, {paEven, 'E'}, {paMark, 'M'}, {paSpace, 'S'}};
    struct Stop {
        TStopBits stop;
        const char* name;
        bool withFiveBits, withMoreBits;  // accepted by the OS
    };
    const Stop stops[] = {{sb1, "1", true, true}, {sb1_5, "1.5", true, false}, {sb2, "2", false, true}};

    for (const auto& [rate, bps] : rates)
        for (const auto& [size, bits] : sizes)
            for (const auto& [parity, letter] : parities)
                for (const Stop& s : stops) {
                    const std::optional<TTermios> t = LineTermios(rate, size, parity, s.stop);
                    const bool accepted = bits == 5 ? s.withFiveBits : s.withMoreBits;
                    ASSERT_EQ(t.has_value(), accepted) << bps << " " << bits << letter << s.name;
                    if (!t)
                        continue;
                    Line expected;
                    expected.rate = bps;
                    expected.dataBits = bits;
                    expected.parity = letter;
                    expected.stopBits = s.name;
                    expected.anyRate = expected.linesDropOnRelease = true;
                    expected.receiverOnNoModemControl = expected.raw = true;
                    expected.errorByte = "\xC1";  // as received: no NUL, no marks, not dropped
                    EXPECT_EQ(Read(*t), expected);
                }
}

TEST(LineSettings, ValuesOutsideTheEnumerationsAreRefused)
{
    EXPECT_FALSE(LineTermios(static_cast<TBaudRate>(15), bs8, paNone, sb1));
    EXPECT_FALSE(LineTermios(br9600, static_cast<TByteSize>(4), paNone, sb1));
    EXPECT_FALSE(LineTermios(br9600, bs8, static_cast<TParity>(5), sb1));
    EXPECT_FALSE(LineTermios(br9600, bs8, paNone, static_cast<TStopBits>(3)));
}

TEST(LineSettings, CharacterTime)
{
    struct Row {
        TBaudRate rate;
        TByteSize size;
        TParity parity;
        TStopBits stop;
        int us;
    };
    const Row rows[] = {
        {br9600, bs8, paNone, sb1, 1042},    // 10 bits
        {br110, bs7, paEven, sb2, 100000},   // 11 bits
        {br300, bs5, paNone, sb1_5, 25000},  // 7.5 bits
        {br256000, bs8, paMark, sb1, 43},    // 11 bits, rounded up
        {br115200, bs6, paSpace, sb2, 87},   // 10 bits
    };
    for (const Row& r : rows)
        EXPECT_EQ(CharTimeUs(r.rate, r.size, r.parity, r.stop), r.us) << BaudRateValue(r.rate);
}

}  // namespace
}  // namespace rzk
