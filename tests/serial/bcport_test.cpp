// TBComPort against pseudo-terminals: opening, settings, transfers, time-outs.
#include "serial/bcport.h"

#include "serial/pty_pair.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

namespace rzk {
namespace {

using test::PtyPair;

#define EXPECT_COM_ERROR(stmt, text)                                                                                   \
    do {                                                                                                               \
        try {                                                                                                          \
            stmt;                                                                                                      \
            ADD_FAILURE() << "no EComPort from " #stmt;                                                                \
        } catch (const EComPort& e) {                                                                                  \
            EXPECT_STREQ(e.what(), text) << #stmt;                                                                     \
        }                                                                                                              \
    } while (0)

// What the pseudo-terminal shows of its line settings: the rate and the stop
// bits (it keeps 8 data bits and no parity whatever it is asked), and the
// modes.
struct TtyLine {
    int baud = 0;
    bool twoStop = false;
    bool hangUpOnClose = false;
};

TtyLine LineOf(const PtyPair& pty, unsigned* lflag = nullptr, unsigned* iflag = nullptr, unsigned* oflag = nullptr)
{
    TTermios t;
    EXPECT_EQ(ReadTermios(pty.Slave(), t), 0);
    if (lflag)
        *lflag = t.lflag;
    if (iflag)
        *iflag = t.iflag;
    if (oflag)
        *oflag = t.oflag;
    return {static_cast<int>(t.ospeed), (t.cflag & CSTOPB) != 0, (t.cflag & HUPCL) != 0};
}

TEST(ComPort, DefaultsOfAFreshPort)
{
    TBComPort port;
    EXPECT_EQ(port.BaudRate(), br9600);
    EXPECT_EQ(port.ByteSize(), bs8);
    EXPECT_EQ(port.InBufSize(), 2048);
    EXPECT_EQ(port.OutBufSize(), 2048);
    EXPECT_EQ(port.Parity(), paNone);
    EXPECT_EQ(port.Port(), "COM2");
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    EXPECT_EQ(port.StopBits(), sb1);
    EXPECT_FALSE(port.IsOpen());
    const TComTimeouts& t = port.Timeouts();
    EXPECT_EQ(t.ReadInterval(), -1);
    EXPECT_EQ(t.ReadTotalMultiplier(), 0);
    EXPECT_EQ(t.ReadTotalConstant(), 0);
    EXPECT_EQ(t.WriteTotalMultiplier(), 100);
    EXPECT_EQ(t.WriteTotalConstant(), 1000);
}

TEST(ComPort, TimeoutsCopyValuesOnlyAndNegativeIsAllOnes)
{
    TComTimeouts a;
    a.SetReadInterval(5);
    a.SetReadTotalMultiplier(6);
    a.SetReadTotalConstant(7);
    a.SetWriteTotalMultiplier(8);
    a.SetWriteTotalConstant(9);
    TBComPort port;
    port.SetTimeouts(a);
    EXPECT_EQ(port.Timeouts().ReadInterval(), 5);
    EXPECT_EQ(port.Timeouts().ReadTotalMultiplier(), 6);
    EXPECT_EQ(port.Timeouts().ReadTotalConstant(), 7);
    EXPECT_EQ(port.Timeouts().WriteTotalMultiplier(), 8);
    EXPECT_EQ(port.Timeouts().WriteTotalConstant(), 9);
    a.SetReadInterval(50);  // the port holds its own copy
    EXPECT_EQ(port.Timeouts().ReadInterval(), 5);
    EXPECT_EQ(TComTimeouts::AsDword(-5), 0xFFFFFFFFu);
    EXPECT_EQ(TComTimeouts::AsDword(-1), 0xFFFFFFFFu);
    EXPECT_EQ(TComTimeouts::AsDword(0), 0u);
}

TEST(ComPort, BufferSizesLowerOddValues)
{
    TBComPort port;
    port.SetInBufSize(2049);
    EXPECT_EQ(port.InBufSize(), 2048);
    port.SetOutBufSize(4097);
    EXPECT_EQ(port.OutBufSize(), 4096);
    port.SetInBufSize(-3);
    EXPECT_EQ(port.InBufSize(), -3);  // negative values are stored unchanged
}

TEST(ComPort, PortNameBareOrPath)
{
    EXPECT_EQ(TBComPort::DevicePath("ttyUSB0"), "/dev/ttyUSB0");
    EXPECT_EQ(TBComPort::DevicePath("COM2"), "/dev/COM2");
    EXPECT_EQ(TBComPort::DevicePath("/dev/pts/3"), "/dev/pts/3");
    EXPECT_EQ(TBComPort::DevicePath("/tmp/link"), "/tmp/link");
}

TEST(ComPort, OpenRefusals)
{
    // Its own file: one left in the shared temporary folder by another user
    // would refuse this one for want of rights instead.
    const std::string file = testing::TempDir() + "rzk_not_a_tty_" + std::to_string(::getpid());
    std::ofstream(file) << "x";
    struct Row {
        std::string port;
        const char* message;
    };
    const Row rows[] = {
        {"ttyRZKNOSUCHPORT9", "Попытка открыть несуществующий COM-порт"},
        {"/dev/rzk-no-such-device", "Попытка открыть несуществующий COM-порт"},
        {"", "Попытка открыть несуществующий COM-порт"},  // "/dev/" is a directory
        {"/tmp", "Попытка открыть несуществующий COM-порт"},
        {file, "Ошибка функции SetCommState"},  // exists but is not a serial device
    };
    for (const Row& r : rows) {
        TBComPort port;
        port.SetPort(r.port);
        EXPECT_COM_ERROR(port.Open(), r.message);
        EXPECT_FALSE(port.IsOpen()) << r.port;
        EXPECT_COM_ERROR(port.BytesWaiting(), "Ошибка функции ClearCommError");
    }
    std::remove(file.c_str());
}

TEST(ComPort, ASecondHolderIsRefusedUntilTheFirstCloses)
{
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    TBComPort first, second;
    first.SetPort(pty.Path());
    second.SetPort(pty.Path());
    first.Open();
    ASSERT_TRUE(first.IsOpen());
    EXPECT_COM_ERROR(second.Open(), "Порт занят другой программой");
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_FALSE(first.IsOpen());
    second.Open();  // both holds were released
    EXPECT_TRUE(second.IsOpen());
    second.Close();
}

TEST(ComPort, OpenAndCloseAreIdempotent)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Close();  // closed: nothing
    port.Open();
    // Change the line behind the port's back: a second Open must not re-apply.
    ASSERT_EQ(WriteTermios(pty.Slave(), *LineTermios(br1200, bs8, paNone, sb1)), 0);
    port.Open();
    EXPECT_EQ(LineOf(pty).baud, 1200);
    port.Close();
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(ComPort, PortAndSyncMethodAreFrozenWhileOpen)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    EXPECT_COM_ERROR(port.SetPort(pty.Path()), "Нельзя менять свойство, пока порт открыт");
    EXPECT_COM_ERROR(port.SetPort("ttyS0"), "Нельзя менять свойство, пока порт открыт");
    port.SetSyncMethod(smThreadSync);  // the same value: no error
    EXPECT_COM_ERROR(port.SetSyncMethod(smNone), "Нельзя менять свойство, пока порт открыт");
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    EXPECT_EQ(port.Port(), pty.Path());
    port.Close();
    port.SetSyncMethod(smNone);
    EXPECT_EQ(port.SyncMethod(), smNone);
}

TEST(ComPort, EveryRateOfTheTableReachesTheLine)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    for (int i = 0; i <= br256000; ++i) {
        const auto rate = static_cast<TBaudRate>(i);
        port.SetBaudRate(rate);  // applied at once while open
        EXPECT_EQ(LineOf(pty).baud, BaudRateValue(rate)) << i;
    }
    port.Close();
    port.SetBaudRate(br14400);  // stored while closed, applied by Open
    port.Open();
    EXPECT_EQ(LineOf(pty).baud, 14400);
}

TEST(ComPort, LineSettingsTable)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    struct Row {
        TByteSize size;
        TParity parity;
        TStopBits stop;
        bool accepted;
    };
    const Row rows[] = {
        {bs8, paNone, sb1, true},    {bs7, paEven, sb1, true},    {bs7, paOdd, sb2, true},   {bs6, paMark, sb1, true},
        {bs5, paSpace, sb1_5, true}, {bs8, paNone, sb1_5, false}, {bs5, paNone, sb2, false},
    };
    for (const Row& r : rows) {
        TtyLine before = LineOf(pty);
        bool raised = false;
        try {
            port.SetStopBits(sb1);
            port.SetByteSize(r.size);
            port.SetParity(r.parity);
            port.SetStopBits(r.stop);
        } catch (const EComPort& e) {
            raised = true;
            EXPECT_STREQ(e.what(), "Ошибка функции SetCommState");
            before = LineOf(pty);  // the line keeps its previous settings
        }
        EXPECT_EQ(raised, !r.accepted) << int(r.size) << int(r.parity) << int(r.stop);
        EXPECT_EQ(port.StopBits(), r.stop);  // the value is stored either way
        // A pseudo-terminal keeps 8 data bits and no parity whatever it is
        // asked; the stop bits reach it.
        const TtyLine now = LineOf(pty);
        if (r.accepted) {
            EXPECT_EQ(now.twoStop, r.stop != sb1);
        } else {
            EXPECT_EQ(now.twoStop, before.twoStop);
        }
    }
}

TEST(ComPort, TheLinesDropHoweverTheDeviceIsReleased)
{
    // Close drops DTR and RTS itself; a program that ends without Close
    // (killed, crashed) leaves that to the kernel, which does it on the last
    // close of the device when the line settings ask for it.
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    EXPECT_TRUE(LineOf(pty).hangUpOnClose);
    port.Close();
}

TEST(ComPort, NegativeBufferSizeFailsOpenAndLeavesThePortClosed)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetInBufSize(-2);
    EXPECT_COM_ERROR(port.Open(), "Ошибка функции SetupComm");
    EXPECT_FALSE(port.IsOpen());
    port.SetInBufSize(1024);
    port.Open();  // the failed attempt released the device
    EXPECT_TRUE(port.IsOpen());
}

TEST(ComPort, RawLineEveryByteBothWaysNoEcho)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    unsigned lflag = 0, iflag = 0, oflag = 0;
    LineOf(pty, &lflag, &iflag, &oflag);
    EXPECT_EQ(lflag, 0u);
    EXPECT_EQ(iflag, 0u);
    EXPECT_EQ(oflag, 0u);

    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    all += "OK\r\n\r\x03\x1a\x11\x13\x7f";  // CR, LF, ^C, ^Z, XON, XOFF, DEL in a row

    // Port -> device.
    EXPECT_EQ(port.SendText(all), static_cast<int>(all.size()));
    EXPECT_EQ(pty.Read(all.size()), all);

    // Device -> port, with no echo back.
    pty.Write(all);
    std::string got;
    for (int tries = 0; got.size() < all.size() && tries < 200; ++tries) {
        std::string part;
        port.ReceiveText(part, static_cast<int>(all.size() - got.size()));
        got += part;
        if (part.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(got, all);
    EXPECT_EQ(pty.Read(1, 100), "");
}

TEST(ComPort, ReceiveTextCounts)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    std::string text = "junk";
    EXPECT_EQ(port.ReceiveText(text, 0), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(port.ReceiveText(text, 10), 0);  // nothing has arrived: at once, empty
    EXPECT_EQ(text, "");
    pty.Write("abc");
    for (int i = 0; i < 400 && port.BytesWaiting() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(port.BytesWaiting(), 3);
    EXPECT_EQ(port.ReceiveText(text, 10), 3);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(port.SendText(""), 0);
    EXPECT_EQ(pty.Read(1, 50), "");
}

// Bytes that move from the kernel's queue into the port's own while the
// count is taken are counted once. The device below lets them arrive just as
// the kernel's count is asked for, holds the event thread's read until that
// count has been taken, and gives it only after the bytes have moved.
class MovingWhileCounted : public TTtyDevice {
public:
    explicit MovingWhileCounted(int fd) : TTtyDevice(fd) {}
    ssize_t Read(void* buffer, size_t count) override
    {
        for (int i = 0; i < 400 && arriving == -2 && !counted; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const ssize_t n = TTtyDevice::Read(buffer, count);
        if (n > 0)
            moved += static_cast<int>(n);
        return n;
    }
    int InputQueued(int& bytes) override
    {
        const int master = arriving.exchange(-1);
        if (master < 0)
            return TTtyDevice::InputQueued(bytes);
        arriving = -2;  // reads wait for the count from here on
        counted = false;
        if (::write(master, "abc", 3) != 3)
            return EIO;
        int err = 0;
        for (int i = 0; i < 400; ++i) {
            err = TTtyDevice::InputQueued(bytes);
            if (err != 0 || bytes == 3)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        counted = true;
        for (int i = 0; i < 400 && moved < 3; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the port's queue
        return err;
    }
    static inline std::atomic<int> arriving{-1};  // the master to write to on the next count
    static inline std::atomic<bool> counted{false};
    static inline std::atomic<int> moved{0};
};

TEST(ComPort, BytesMovingWhileCountedAreCountedOnce)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.SetDeviceOpener([](const std::string& path, int& error) -> std::unique_ptr<TTtyDevice> {
        const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        error = fd < 0 ? errno : 0;
        return fd < 0 ? nullptr : std::make_unique<MovingWhileCounted>(fd);
    });
    port.Open();
    MovingWhileCounted::moved = 0;
    MovingWhileCounted::arriving = pty.Master();
    EXPECT_EQ(port.BytesWaiting(), 3);
    EXPECT_EQ(MovingWhileCounted::moved, 3);  // the bytes did move meanwhile
    MovingWhileCounted::arriving = -1;
    EXPECT_EQ(port.BytesWaiting(), 3);
    std::string text;
    EXPECT_EQ(port.ReceiveText(text, 10), 3);
    EXPECT_EQ(text, "abc");
}

TEST(ComPort, ReadTimeouts)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    std::string text;

    // Wait for the first byte (interval and multiplier all ones).
    port.Timeouts().SetReadInterval(-1);
    port.Timeouts().SetReadTotalMultiplier(-1);
    port.Timeouts().SetReadTotalConstant(5000);
    std::thread device([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.Write("Z");
    });
    EXPECT_EQ(port.ReceiveText(text, 10), 1);
    device.join();
    EXPECT_EQ(text, "Z");

    // A total time-out returns what arrived when it expires.
    port.Timeouts().SetReadInterval(0);
    port.Timeouts().SetReadTotalMultiplier(0);
    port.Timeouts().SetReadTotalConstant(100);
    pty.Write("xy");
    EXPECT_EQ(port.ReceiveText(text, 10), 2);
    EXPECT_EQ(text, "xy");

    // The count is reached before the time-out.
    port.Timeouts().SetReadTotalConstant(5000);
    pty.Write("12345");
    EXPECT_EQ(port.ReceiveText(text, 5), 5);
    EXPECT_EQ(text, "12345");
}

TEST(ComPort, ClosedPortOperationsFailWithTheirOwnMessage)
{
    TBComPort port;
    std::string s;
    struct Row {
        std::function<void()> call;
        const char* message;
    };
    const Row rows[] = {
        {[&] { port.SendText("x"); }, "Ошибка записи в порт"},
        {[&] { port.ReceiveText(s, 5); }, "Ошибка чтения из порта"},
        {[&] { port.BytesWaiting(); }, "Ошибка функции ClearCommError"},
        {[&] { port.ModemLines(); }, "Ошибка функции GetCommModemStatus"},
        {[&] { port.SetDtrLine(true); }, "Ошибка функции EscapeCommFunction"},
        {[&] { port.SetRtsLine(false); }, "Ошибка функции EscapeCommFunction"},
        {[&] { port.AbortTransfers(); }, "Ошибка функции PurgeComm"},
        {[&] { port.BeginWrite("x", 1, nullptr); }, "Недопустимый параметр Async"},
        {[&] { port.BeginRead(&s, 1, nullptr); }, "Недопустимый параметр Async"},
        {[&] { port.AwaitTransfer(nullptr); }, "Недопустимый параметр Async"},
    };
    for (const Row& r : rows)
        EXPECT_COM_ERROR(r.call(), r.message);
    // Settings and time-outs are only stored while closed.
    port.SetBaudRate(br115200);
    port.Timeouts().SetWriteTotalConstant(10);
    port.UpdateLineSettings();
    port.UpdateBufferSizes();
    port.UpdateTimeouts();
}

TEST(ComPort, PseudoTerminalHasNoModemLinesAndThatIsNoError)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.Open();
    EXPECT_TRUE(port.ModemLines().Empty());
    port.SetDtrLine(true);
    port.SetRtsLine(true);
    port.SetDtrLine(false);
    port.SetRtsLine(false);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(ComPort, TransferRecords)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();

    TransferRecord* t = NewTransfer();
    EXPECT_EQ(port.AwaitTransfer(t), 0);  // never started: at once, nothing
    EXPECT_EQ(port.BeginWriteText("", t), 0);
    const std::string text = "!RZST5A\n";
    const int already = port.BeginWriteText(text, t);
    EXPECT_EQ(t->Kind, TransferRecord::tkWrite);
    EXPECT_GE(already, 0);
    EXPECT_EQ(port.AwaitTransfer(t), static_cast<int>(text.size()));
    EXPECT_EQ(pty.Read(text.size()), text);

    pty.Write("$RZ");
    std::string in;
    for (int i = 0; i < 400 && port.BytesWaiting() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    port.BeginReadText(in, 3, t);
    EXPECT_EQ(t->Kind, TransferRecord::tkRead);
    EXPECT_EQ(port.AwaitTransfer(t), 3);
    EXPECT_EQ(in, "$RZ");
    FreeTransfer(t);
    EXPECT_EQ(t, nullptr);
}

// Fills the pseudo-terminal so that the device side takes no more bytes.
std::string Big()
{
    return std::string(1 << 20, 'w');
}

TEST(ComPort, AWriteTheDeviceDoesNotTakeTimesOut)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    port.Timeouts().SetWriteTotalMultiplier(0);
    port.Timeouts().SetWriteTotalConstant(200);
    EXPECT_COM_ERROR(port.SendText(Big()), "Ошибка записи в порт");
    EXPECT_TRUE(port.IsOpen());
    port.Close();
}

TEST(ComPort, AbortTransfersFailsAPendingWrite)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    const std::string big = Big();
    TransferRecord* t = NewTransfer();
    const int already = port.BeginWriteText(big, t);
    EXPECT_LT(already, static_cast<int>(big.size()));
    port.AbortTransfers();
    EXPECT_COM_ERROR(port.AwaitTransfer(t), "Ошибка записи в порт");
    FreeTransfer(t);
}

}  // namespace
}  // namespace rzk
