// Writes against a driver whose output queue drains at the line rate, or not
// at all: a write returns when its bytes have left, Close then loses none of
// them, a write that cannot leave ends with the write time-out, and a stalled
// queue is looked at a few times, never in a loop.
#include "serial/bcport.h"

#include "serial/fake_driver.h"
#include "serial/pty_pair.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace rzk {
namespace {

using test::OutputModel;
using test::PtyPair;
using test::UseModel;

TEST(OutputDrain, SendTextReturnsOnceTheBytesHaveLeftAndCloseLosesNone)
{
    PtyPair pty;
    auto model = std::make_shared<OutputModel>(960);  // 9600 bit/s, 8N1
    TBComPort port;
    UseModel(port, model);
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    const std::string command(96, 'c');  // 100 ms on the line
    EXPECT_EQ(port.SendText(command), 96);
    EXPECT_EQ(model->StillQueued(), 0);
    // Looked at after the time the bytes need, not polled.
    EXPECT_LE(model->TestThreadLooks(), 5);
    port.Close();
    EXPECT_EQ(model->Discarded(), 0);
    EXPECT_EQ(pty.Read(96), command);
}

TEST(OutputDrain, AWriteThatCannotLeaveFailsWhenTheWriteTimeOutExpires)
{
    PtyPair pty;
    auto model = std::make_shared<OutputModel>(0);
    TBComPort port;
    UseModel(port, model);
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Timeouts().SetWriteTotalMultiplier(0);
    port.Timeouts().SetWriteTotalConstant(300);
    port.Open();
    try {
        port.SendText("!RZSV3E\n");
        ADD_FAILURE() << "a write that never left succeeded";
    } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Ошибка записи в порт");
    }
    EXPECT_LE(model->TestThreadLooks(), 8);
    EXPECT_TRUE(port.IsOpen());
    port.Close();  // what never left is discarded
    EXPECT_EQ(model->Discarded(), 8);
}

TEST(OutputDrain, AStalledOutputIsLookedAtAFewTimesNotInALoop)
{
    PtyPair pty;
    auto model = std::make_shared<OutputModel>(0);
    TBComPort port;
    UseModel(port, model);
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    std::atomic<int> empties{0};
    port.OnTxEmpty = [&](TBComPort*) { ++empties; };
    port.Open();
    TransferRecord* t = NewTransfer();
    port.BeginWriteText("!RZSr4F\n", t);  // handed over, never awaited
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(empties.load(), 0);
    // At 9600 bit/s the first look comes after 10 ms, then each wait doubles
    // up to two seconds: about eight looks in 1.5 s.
    EXPECT_GE(model->EventThreadLooks(), 2);
    EXPECT_LE(model->EventThreadLooks(), 16);
    model->SetRate(1e9);  // the device takes data again
    EXPECT_TRUE(QTest::qWaitFor([&] { return empties.load() == 1; }, 5000));
    FreeTransfer(t);
    port.Close();
}

TEST(OutputDrain, TheLineChangesWhileTheEventThreadWatchesTheOutput)
{
    // The event thread reads the line's character time while the UI thread
    // sets the rate (a data race for ThreadSanitizer when it is not atomic).
    PtyPair pty;
    auto model = std::make_shared<OutputModel>(0);
    TBComPort port;
    UseModel(port, model);
    port.SetPort(pty.Path());
    port.SetSyncMethod(smNone);
    port.Open();
    TransferRecord* t = NewTransfer();
    port.BeginWriteText("x", t);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i)
        port.SetBaudRate(i % 2 ? br9600 : br115200);
    EXPECT_GE(model->EventThreadLooks(), 2);  // the two threads did overlap
    FreeTransfer(t);
    port.Close();
}

}  // namespace
}  // namespace rzk
