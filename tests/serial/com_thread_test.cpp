// The port's event thread: where and in which order the handlers run, the
// hand-off to the UI thread racing Close, handler failures, and a device that
// goes away.
#include "serial/bcport.h"

#include "serial/pty_pair.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace rzk {
namespace {

using test::PtyPair;

// Collects what the error report received (on the UI thread).
class ReportRecorder {
public:
    // The reporter is process-wide and the lambda captures this, so a recorder must be built
    // before the port whose failures it collects and outlive it; in the test below it is declared
    // first, so it is destroyed last.
    ReportRecorder()
    {
        SetPortErrorReporter([this](const std::string& m) {
            messages.push_back(m);
            // Once any report arrives off the UI thread the flag stays false, so a single stray
            // report fails the check even if later ones come from the right thread.
            onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        });
    }
    // Clearing the reporter keeps later tests from calling into a destroyed recorder.
    ~ReportRecorder() { SetPortErrorReporter(nullptr); }
    std::vector<std::string> messages;
    bool onUiThread = true;
};

// QTest::qWaitFor runs the Qt event loop while it polls, so hand-offs posted to the UI thread get
// delivered; a plain sleep would leave smThreadSync and smWindowSync handlers waiting forever.
bool WaitFor(const std::function<bool()>& done, int ms = 3000)
{
    return QTest::qWaitFor(done, ms);
}

TEST(ComThread, ReceivedBytesReachOnRxCharOnTheUiThread)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    std::string received;
    int calls = 0;
    bool onUi = true;
    port.OnRxChar = [&](TBComPort* sender, int count) {
        EXPECT_EQ(sender, &port);
        EXPECT_GT(count, 0);
        onUi = onUi && QThread::currentThread() == QCoreApplication::instance()->thread();
        std::string part;
        // The count is what is waiting when the hand-off runs on the UI thread, so reading exactly
        // count bytes must return all of them.
        EXPECT_EQ(sender->ReceiveText(part, count), count);
        received += part;
        ++calls;
    };
    port.Open();
    pty.Write("$RZV1.14\n");
    // "$RZV1.14\n" is 9 bytes and may come in several calls, so the wait is on the total received,
    // not on the number of calls.
    EXPECT_TRUE(WaitFor([&] { return received.size() == 9; }));
    EXPECT_EQ(received, "$RZV1.14\n");
    EXPECT_TRUE(onUi);
    // A handler that sends from the UI thread while the event thread waits.
    port.OnRxChar = [&](TBComPort* sender, int count) {
        std::string part;
        sender->ReceiveText(part, count);
        sender->SendText("echo:" + part);
    };
    pty.Write("at+gmm");
    std::string echoed;
    // "echo:" (5) plus "at+gmm" (6) makes 11 bytes; reading with no wait keeps the loop pumping
    // events while the reply arrives in pieces.
    EXPECT_TRUE(WaitFor([&] {
        echoed += pty.Read(64, 0);
        return echoed.size() >= 11;
    }));
    EXPECT_EQ(echoed, "echo:at+gmm");
    port.Close();
}

TEST(ComThread, BytesAlreadyReadProduceNoCall)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    int calls = 0;
    port.OnRxChar = [&](TBComPort*, int) { ++calls; };
    port.Open();
    pty.Write("abc");
    // Read them before the hand-off runs: its count is then 0 and no call is made.
    std::string s;
    // No event loop runs in this loop, so the hand-off the event thread queued cannot run until
    // the bytes are already read.
    for (int i = 0; i < 400 && s.size() < 3; ++i) {
        std::string part;
        port.ReceiveText(part, 3);
        s += part;
        if (part.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(s, "abc");
    // Now the queued hand-off runs, finds 0 bytes waiting and makes no call.
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
    port.Close();
}

TEST(ComThread, UnreadBytesDoNotWakeTheThreadAgain)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    int calls = 0;
    port.OnRxChar = [&](TBComPort*, int) { ++calls; };  // never reads
    port.Open();
    pty.Write("xyz");
    EXPECT_TRUE(WaitFor([&] { return calls == 1; }));
    QTest::qWait(100);
    // The three bytes stay unread in the port's queue, yet no second call comes: one arrival, one
    // call.
    EXPECT_EQ(calls, 1);  // one arrival, one call
    pty.Write("w");
    EXPECT_TRUE(WaitFor([&] { return calls == 2; }));
    // The 3 unread bytes plus the new one: 4 are waiting.
    EXPECT_EQ(port.BytesWaiting(), 4);
    port.Close();
}

TEST(ComThread, SyncMethodChoosesTheThread)
{
    struct Row {
        TSyncMethod sync;
        bool onUi;
    };
    for (const Row r : {Row{smThreadSync, true}, Row{smWindowSync, true}, Row{smNone, false}}) {
        PtyPair pty;
        TBComPort port;
        port.SetPort(pty.Path());
        port.SetSyncMethod(r.sync);
        // Atomics because with smNone the handler runs on the event thread while the test thread
        // reads these.
        std::atomic<int> calls{0};
        std::atomic<bool> onUi{false};
        port.OnRxChar = [&](TBComPort* sender, int count) {
            onUi = QThread::currentThread() == QCoreApplication::instance()->thread();
            std::string s;
            sender->ReceiveText(s, count);
            ++calls;
        };
        port.Open();
        pty.Write("1");
        EXPECT_TRUE(WaitFor([&] { return calls.load() == 1; })) << int(r.sync);
        EXPECT_EQ(onUi.load(), r.onUi) << int(r.sync);
        port.Close();
    }
}

TEST(ComThread, WindowSyncEventsAfterCloseAreIgnored)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetSyncMethod(smWindowSync);
    int calls = 0;
    port.OnRxChar = [&](TBComPort*, int) { ++calls; };
    port.Open();
    pty.Write("abc");
    // Let the event thread post the event without running the UI loop.
    for (int i = 0; i < 1000 && (port.BytesWaiting() < 3 || pty.KernelUnread() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Close();
    QTest::qWait(50);
    // The qWait above runs the event that was queued before Close, and a smWindowSync event
    // arriving after Close is dropped, so the count stays 0.
    EXPECT_EQ(calls, 0);
}

TEST(ComThread, AFailingHandlerIsReportedAndDeliveryGoesOn)
{
    for (TSyncMethod sync : {smThreadSync, smWindowSync, smNone}) {
        ReportRecorder reports;
        PtyPair pty;
        TBComPort port;
        port.SetPort(pty.Path());
        port.SetSyncMethod(sync);
        std::atomic<int> calls{0};
        port.OnRxChar = [&](TBComPort* sender, int count) {
            std::string s;
            sender->ReceiveText(s, count);
            ++calls;
            if (s.find('!') != std::string::npos)
                throw EComPort("Ошибка чтения из порта");
            if (s.find('?') != std::string::npos)
                throw 42;  // not even an exception class
        };
        port.Open();
        pty.Write("!");
        EXPECT_TRUE(WaitFor([&] { return reports.messages.size() == 1; })) << int(sync);
        pty.Write("?");
        EXPECT_TRUE(WaitFor([&] { return reports.messages.size() == 2; })) << int(sync);
        pty.Write("ok");
        // Three calls, one for each of "!", "?" and "ok": the port keeps delivering after two
        // handler failures.
        EXPECT_TRUE(WaitFor([&] { return calls.load() == 3; })) << int(sync);  // still delivering
        ASSERT_EQ(reports.messages.size(), 2u);
        EXPECT_EQ(reports.messages[0], "Ошибка чтения из порта");
        EXPECT_FALSE(reports.messages[1].empty());
        // Reports reach the UI thread for every sync method, also smNone where the handler itself
        // runs on the event thread.
        EXPECT_TRUE(reports.onUiThread);
        EXPECT_TRUE(port.IsOpen());
        port.Close();
    }
}

TEST(ComThread, CloseWhileAHandOffIsInProgressNeverDeadlocks)
{
    PtyPair pty;
    // A fixed seed makes the delays repeat from run to run; 0 to 1500 microseconds put Close at
    // different points of the hand-off.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 1500);
    int handled = 0;
    for (int round = 0; round < 300; ++round) {
        TBComPort port;
        // All 300 ports share one pseudo-terminal; each Close must release the device so the next
        // Open is not refused as busy.
        port.SetPort(pty.Path());
        port.OnRxChar = [&](TBComPort* sender, int count) {
            std::string s;
            sender->ReceiveText(s, count);
            ++handled;
        };
        port.Open();
        pty.Write("x");
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        // Every third round runs the event loop before Close, so some hand-offs finish first and
        // others are still pending when Close runs.
        if (round % 3 == 0)
            QCoreApplication::processEvents();
        port.Close();  // must return, whatever the event thread is doing
        ASSERT_FALSE(port.IsOpen());
        // Anything left on the device side is read away without waiting, so no round sees bytes
        // from an earlier one.
        pty.Read(1 << 12, 0);
    }
    QCoreApplication::processEvents();
    EXPECT_GT(handled, 0);
}

TEST(ComThread, AHandOffWaitingWhenCloseRunsIsDeliveredFirst)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    std::atomic<int> count{0};
    port.OnRxChar = [&](TBComPort*, int n) { count = n; };
    port.Open();
    pty.Write("abcd");
    // The event thread has taken the bytes, so the hand-off is on its way.
    for (int i = 0; i < 1000 && (port.BytesWaiting() < 4 || pty.KernelUnread() > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port.Close();
    // Close runs without the event loop, yet with the default smThreadSync the hand-off already
    // under way is delivered with all 4 bytes before Close returns.
    EXPECT_EQ(count.load(), 4);
}

TEST(ComThread, AHandlerMayCloseAndReopenThePort)
{
    for (TSyncMethod sync : {smThreadSync, smNone}) {
        PtyPair pty;
        TBComPort port;
        port.SetPort(pty.Path());
        port.SetSyncMethod(sync);
        std::atomic<int> calls{0};
        port.OnRxChar = [&](TBComPort* sender, int) {
            ++calls;
            // With smNone this Close runs on the event thread itself, from inside its own
            // delivery.
            sender->Close();
        };
        port.Open();
        pty.Write("q");
        EXPECT_TRUE(WaitFor([&] { return calls.load() == 1 && !port.IsOpen(); })) << int(sync);
        EXPECT_FALSE(port.IsOpen());
        // The handler is cleared so the reopened port has none that closes it again.
        port.OnRxChar = nullptr;
        port.Open();
        EXPECT_TRUE(port.IsOpen());
        port.Close();
    }
}

// The other side goes away: one ceIO, no more deliveries, and the port stays
// closable and opens again.
TEST(ComThread, DeviceGoneWhileIdle)
{
    for (TSyncMethod sync : {smThreadSync, smNone}) {
        // Held by pointer so a fresh pseudo-terminal can replace the lost one for the reopen
        // below.
        auto pty = std::make_unique<PtyPair>();
        TBComPort port;
        port.SetPort(pty->Path());
        port.SetSyncMethod(sync);
        std::atomic<int> errors{0}, rx{0};
        std::atomic<std::uint8_t> errorBits{0};
        port.OnError = [&](TBComPort*, TComErrors e) {
            ++errors;
            errorBits = e.Bits();
        };
        port.OnRxChar = [&](TBComPort*, int) { ++rx; };
        port.Open();
        pty->CloseMaster();
        EXPECT_TRUE(WaitFor([&] { return errors.load() == 1; }));
        // The extra wait shows the hang-up is reported only once, not on every wake of the event
        // thread.
        QTest::qWait(200);
        EXPECT_EQ(errors.load(), 1) << int(sync);
        EXPECT_EQ(errorBits.load(), TComErrors{ceIO}.Bits());
        EXPECT_EQ(rx.load(), 0);
        // Losing the device does not close the port; the next write fails and Close is still
        // needed.
        EXPECT_TRUE(port.IsOpen());
        try {
            port.SendText("x");
            ADD_FAILURE() << "write to a lost device succeeded";
        } catch (const EComPort& e) {
            EXPECT_STREQ(e.what(), "Ошибка записи в порт");
        }
        port.Close();
        EXPECT_FALSE(port.IsOpen());
        pty = std::make_unique<PtyPair>();
        port.SetPort(pty->Path());
        port.Open();
        pty->Write("ok");
        EXPECT_TRUE(WaitFor([&] { return rx.load() == 1; }));
        port.Close();
    }
}

TEST(ComThread, DeviceGoneWithUnreadData)
{
    auto pty = std::make_unique<PtyPair>();
    TBComPort port;
    port.SetPort(pty->Path());
    port.Open();
    pty->Write("last words");
    // Waits until all 10 bytes have moved from the kernel into the port's own queue before the
    // other side goes away.
    EXPECT_TRUE(WaitFor([&] { return port.BytesWaiting() == 10 && pty->KernelUnread() == 0; }));
    pty->CloseMaster();
    QTest::qWait(50);
    std::string s;
    // The 10 bytes already taken stay readable; only the next read, with the queue empty, fails.
    EXPECT_EQ(port.ReceiveText(s, 100), 10);  // what was received stays readable
    EXPECT_EQ(s, "last words");
    try {
        port.ReceiveText(s, 100);
        ADD_FAILURE() << "read from a lost device succeeded";
    } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Ошибка чтения из порта");
    }
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(ComThread, DeviceGoneDuringABlockingWrite)
{
    auto pty = std::make_unique<PtyPair>();
    TBComPort port;
    port.SetPort(pty->Path());
    port.Timeouts().SetWriteTotalMultiplier(0);
    // A 60-second write limit with no per-byte part means only the hang-up can end the write
    // below.
    port.Timeouts().SetWriteTotalConstant(60000);
    port.Open();
    std::thread unplug([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty->CloseMaster();
    });
    try {
        // 1 MiB fills the pseudo-terminal, so this write blocks until the other thread closes the
        // master after 100 ms.
        port.SendText(std::string(1 << 20, 'w'));
        ADD_FAILURE() << "write to a lost device succeeded";
    } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Ошибка записи в порт");
    }
    unplug.join();
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    pty = std::make_unique<PtyPair>();
    port.SetPort(pty->Path());
    port.Open();
    EXPECT_EQ(port.SendText("!RZ"), 3);
    EXPECT_EQ(pty->Read(3), "!RZ");
}

TEST(ComThread, TransmitEmptyAfterAWrite)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    int empties = 0;
    port.OnTxEmpty = [&](TBComPort*) { ++empties; };
    port.Open();
    port.SendText("!RZCf<ftp>\n");
    // One write, one OnTxEmpty once the port's output has gone out.
    EXPECT_TRUE(WaitFor([&] { return empties == 1; }));
    port.Close();
}

TEST(ComThread, InputQueueFullStopsTakingAndResumesWhenRead)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetInBufSize(256);
    int full = 0;
    // With a 256-byte input queue, 1000 bytes fill it, and the handler is expected to be called
    // exactly once.
    port.OnRx80Full = [&](TBComPort*) { ++full; };
    port.Open();
    std::string data;
    for (int i = 0; i < 1000; ++i)
        data.push_back(static_cast<char>('a' + i % 26));
    pty.Write(data);
    EXPECT_TRUE(WaitFor([&] { return full == 1; }));
    std::string got;
    // Reading 100 at a time empties the port's queue; the short qWait lets the event thread take
    // the held bytes again, up to 500 rounds.
    for (int i = 0; i < 500 && got.size() < data.size(); ++i) {
        std::string part;
        port.ReceiveText(part, 100);
        got += part;
        QTest::qWait(2);
    }
    EXPECT_EQ(got, data);  // nothing lost, nothing reordered
    port.Close();
}

}  // namespace
}  // namespace rzk
