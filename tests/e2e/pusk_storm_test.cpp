// "Пуск" pressed a thousand times while the device streams replies without
// pause: each press closes the port while its event thread is handing
// received bytes to the window and opens it again. No deadlock, no file
// descriptor and no thread left behind, and the link works afterwards.
#include "e2e/process_watch.h"
#include "e2e/program_fixture.h"
#include "link_probe.h"
#include "protocol/frame.h"
#include "serial/bcport.h"

namespace rzk::e2e {
namespace {

constexpr int kPresses = 1000;

TEST_F(ProgramTest, PuskPressedAThousandTimesWhileTheDeviceStreams)
{
    Connect(LinkPath());
    ASSERT_FALSE(HasFatalFailure());
    // A deadlock fails the test with its place instead of hanging it.
    Watchdog watchdog(std::chrono::seconds(60), "the Пуск presses");

    // Count the hand-overs of received bytes, around the link's own handler.
    TBComPort* port = LinkProbe::BComPort1(form_->Link());
    long deliveries = 0;
    const auto handler = port->OnRxChar;
    port->OnRxChar = [&deliveries, handler](TBComPort* sender, int count) {
        ++deliveries;
        handler(sender, count);
    };

    // Mode replies, one behind the other, as long as the program takes them.
    sim_->Stream(AddChecksum("$RZSr0"), ~std::uint64_t{0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries > 10; }, 5000));
    const int fds = OpenFds();
    const int threads = Threads();

    int caughtStreaming = 0;
    for (int press = 1; press <= kPresses; ++press) {
        watchdog.Progress(press);
        Click("sButton1");
        ASSERT_TRUE(port->IsOpen()) << "press " << press << ": " << alerts_.Last().toStdString();
        // Until the stream reaches the new port (the simulator may have seen
        // the port close and look again a moment later), briefly.
        const long before = deliveries;
        if (RunEventLoopUntil([&] { return deliveries > before; }, 20, {}, 1))
            ++caughtStreaming;
        if (press % 100 == 0) {
            EXPECT_LE(OpenFds(), fds + 2) << "press " << press;
            EXPECT_LE(Threads(), threads + 1) << "press " << press;
        }
    }
    watchdog.Progress(kPresses + 1);
    std::printf("[ figures  ] %d presses, %d of them with bytes arriving before the next; %ld deliveries\n", kPresses,
                caughtStreaming, deliveries);
    // Most presses closed a port that was receiving.
    EXPECT_GT(caughtStreaming, kPresses / 2);

    // The same descriptors and threads as before the presses, the port open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenFds() == fds && Threads() == threads; }, 3000))
        << OpenFds() << " descriptors (" << fds << " before), " << Threads() << " threads (" << threads << ")";

    // The stream ends; the link answers as before, handshake included.
    sim_->Stream({}, 0);
    QTest::qWait(300);
    EXPECT_EQ(StatusText().left(16), QStringLiteral("  Порт открыт.  "));
    EXPECT_EQ(LampColor(), kLampGreen);
    const QString connected = QStringLiteral("Установлено соединение с РЗК");
    const int connections = LogLineCount(connected, kBlue);
    sim_->SendProbe();
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogLineCount(connected, kBlue) > connections; }, 8000)) << LogText();
    ASSERT_TRUE(WaitUntilIdle());
    Click("sButton16");  // "Уст. время"
    EXPECT_TRUE(WaitForLogLine(QStringLiteral("Дата и время установлены"), kGreen, 8000)) << LogText();
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
    port->OnRxChar = handler;
}

}  // namespace
}  // namespace rzk::e2e
