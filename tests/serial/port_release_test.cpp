// How an open port lets go: the owner may delete a port as soon as a handler
// on the event thread has closed it; a hang-up reaches OnError even while the
// input queue is full; Close leaves the device's input queue empty; and the
// lines drop however the device is released.
#include "serial/bcport.h"

#include "serial/pty_pair.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace rzk {
namespace {

using test::PtyPair;

// A port in pages of its own, which become unreadable once it is destroyed:
// whatever touches it afterwards crashes the test.
class GuardedPort {
public:
    GuardedPort()
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (sizeof(TBComPort) + page - 1) / page * page;
        memory_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        port_ = new (memory_) TBComPort();
    }
    TBComPort* operator->() { return port_; }
    TBComPort* get() { return port_; }
    // The pages stay mapped and unreadable for the rest of the run.
    void Destroy()
    {
        port_->~TBComPort();
        mprotect(memory_, size_, PROT_NONE);
    }

private:
    size_t size_ = 0;
    void* memory_ = nullptr;
    TBComPort* port_ = nullptr;
};

TEST(PortRelease, TheOwnerMayDeleteThePortOnceAHandlerOnTheEventThreadHasClosedIt)
{
    for (int round = 0; round < 5; ++round) {
        PtyPair pty;
        GuardedPort port;
        port->SetPort(pty.Path());
        port->SetSyncMethod(smNone);
        port->SetInBufSize(256);
        std::promise<void> closed, deleted;
        std::shared_future<void> deletedSeen = deleted.get_future().share();
        std::atomic<int> later{0};
        std::atomic<bool> returning{false};
        port->OnRxChar = [&](TBComPort* sender, int) {
            sender->Close();
            closed.set_value();
            deletedSeen.wait();  // returns into the delivery after the port is gone
            returning = true;
        };
        port->OnRx80Full = [&](TBComPort*) { ++later; };  // the same batch, after OnRxChar
        port->Open();
        pty.Write(std::string(300, 'z'));
        ASSERT_EQ(closed.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
        while (port->IsOpen())
            std::this_thread::yield();
        port.Destroy();
        deleted.set_value();
        while (!returning)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // room for a stray touch
        EXPECT_EQ(later.load(), 0);
    }
}

TEST(PortRelease, AHangUpIsDeliveredWhileTheInputQueueIsFull)
{
    auto pty = std::make_unique<PtyPair>();
    TBComPort port;
    port.SetPort(pty->Path());
    port.SetInBufSize(256);
    int full = 0, rx = 0;
    TComErrors errors;
    port.OnRx80Full = [&](TBComPort*) { ++full; };
    port.OnRxChar = [&](TBComPort*, int) { ++rx; };  // never reads
    port.OnError = [&](TBComPort*, TComErrors e) { errors = e; };
    port.Open();
    pty->Write(std::string(1000, 'q'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return full == 1 && pty->KernelUnread() > 0; }, 3000));
    QTest::qWait(20);
    pty->CloseMaster();
    EXPECT_TRUE(QTest::qWaitFor([&] { return errors == TComErrors{ceIO}; }, 3000));
    EXPECT_TRUE(port.IsOpen());
    port.Close();
}

TEST(PortRelease, CloseEmptiesTheDevicesInputQueue)
{
    PtyPair pty;
    TBComPort port;
    port.SetPort(pty.Path());
    port.SetInBufSize(256);
    int full = 0;
    port.OnRx80Full = [&](TBComPort*) { ++full; };
    port.Open();
    pty.Write(std::string(1000, 'q'));  // more than the port's queue takes
    ASSERT_TRUE(QTest::qWaitFor([&] { return full == 1 && pty.KernelUnread() > 0; }, 3000));
    port.Close();
    EXPECT_EQ(pty.KernelUnread(), 0);
}

}  // namespace
}  // namespace rzk
