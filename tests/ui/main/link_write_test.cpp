// Writes leave the port without holding the UI thread: the link begins a
// write and goes on when the port reports that every byte has left. The
// port's driver is modelled (tests/serial/fake_driver.h) so that its output
// queue drains at a set rate, as a serial line does; a pseudo-terminal's
// never holds anything.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "link/rzk_link.h"
#include "serial/bcport.h"
#include "serial/fake_driver.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/controls/link_buttons.h"
#include "ui/main/device_end.h"

namespace rzk::test {
namespace {

class LinkWrite : public ::testing::Test {
protected:
    void Open(double bytesPerSecond)
    {
        ASSERT_TRUE(device.Ok());
        model = std::make_shared<OutputModel>(bytesPerSecond);
        GuardLinkSteps(link);  // as the program does: failures reach the alerts
        UseModel(*link.BComPort1, model);
        link.OpenPort(device.Path());
        ASSERT_TRUE(link.BComPort1->IsOpen());
        FollowExchange(link, {&button});
        QObject::connect(&link, &RzkLink::Sent, [this](const std::string& wire) { sent.push_back(wire); });
    }

    AlertRecorder alerts;
    DeviceEnd device;
    RzkLink link;
    std::shared_ptr<OutputModel> model;
    QPushButton button;
    std::vector<std::string> sent;
};

TEST_F(LinkWrite, ARequestLeavesWhileTheEventLoopRunsAndItsAnswerTimeStartsAfterIt)
{
    // A line slower than the answer time allows for (a device that holds the
    // line back): 240 bytes take half a second at 480 bytes a second.
    Open(480);
    const std::string command = "!RZCf<ftp>" + std::string(230, 'a') + "</ftp>";
    ASSERT_TRUE(link.SendRequest(command));
    // Back at once, the bytes still on the line.
    EXPECT_GT(model->StillQueued(), 0);
    EXPECT_TRUE(link.Writing());
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(link.CanSend());
    EXPECT_FALSE(button.isEnabled());
    // Texts sent meanwhile follow it in order.
    link.SendPollCommand("!RZST");
    bool ticked = false;
    QTimer::singleShot(20, [&] { ticked = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.size() == 2; }, 5000));
    EXPECT_TRUE(ticked);
    EXPECT_EQ(sent, (std::vector<std::string>{Framed(command), Framed("!RZST")}));
    EXPECT_EQ(device.ReadLine(), Framed(command));
    EXPECT_EQ(device.ReadLine(), Framed("!RZST"));
    EXPECT_FALSE(link.Writing());
    // The device gets its answer time from the end of the write.
    EXPECT_EQ(link.State(), LinkState::Waiting);
    EXPECT_GT(link.AnswerTimer->remainingTime(), 2500);
    EXPECT_FALSE(button.isEnabled());
    device.Reply("RZCFY");
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.State() == LinkState::Idle; }));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(LinkWrite, AWriteCutOffIsNeverReportedAsSent)
{
    struct Case {
        const char* what;
        bool unplug;
    };
    for (const Case c : {Case{"closed", false}, Case{"cable pulled", true}}) {
        SCOPED_TRACE(c.what);
        DeviceEnd end;
        RzkLink cut;
        auto slow = std::make_shared<OutputModel>(96);  // ten bytes a second
        UseModel(*cut.BComPort1, slow);
        std::vector<std::string> reported;
        QObject::connect(&cut, &RzkLink::Sent, [&](const std::string& wire) { reported.push_back(wire); });
        cut.OpenPort(end.Path());
        ASSERT_TRUE(cut.SendRequest("!RZCf<ftp>" + std::string(100, 'a') + "</ftp>"));
        cut.SendCommand("!RZSV");
        EXPECT_TRUE(cut.Writing());
        if (c.unplug) {
            end.Hangup();
            ASSERT_TRUE(QTest::qWaitFor([&] { return cut.State() == LinkState::Lost; }));
        } else {
            cut.ClosePort();
        }
        EXPECT_FALSE(cut.Writing());
        EXPECT_TRUE(cut.CanSend());
        QTest::qWait(100);
        EXPECT_TRUE(reported.empty());
        if (!c.unplug)
            EXPECT_GT(slow->Discarded(), 0);
    }
}

TEST_F(LinkWrite, AWriteThatNeverLeavesFailsWithItsTimeOutAndEndsTheWait)
{
    Open(0);  // the device takes nothing
    link.BComPort1->Timeouts().SetWriteTotalMultiplier(0);
    link.BComPort1->Timeouts().SetWriteTotalConstant(300);
    ASSERT_TRUE(link.SendRequest("!RZSr"));
    link.SendCommand("!RZSV");  // follows it, so is never written
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.All().isEmpty(); }, 3000));
    EXPECT_EQ(alerts.Last(), QStringLiteral("Ошибка записи в порт"));
    EXPECT_EQ(link.State(), LinkState::Idle);
    EXPECT_FALSE(link.Writing());
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(link.BComPort1->IsOpen());
}

}  // namespace
}  // namespace rzk::test
