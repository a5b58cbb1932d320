// The link's private requests (the settings backup's exchanges) against a
// pseudo-terminal playing the device: the answer reaches its sender and no
// window; an answer that comes after its time is dropped, not dispatched; a
// private request waits its turn like any other exchange.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/rzk_link.h"
#include "protocol/recording_context.h"
#include "ui/controls/alerts.h"
#include "ui/main/device_end.h"

namespace rzk::test {
namespace {

class PrivateRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Ok());
        link.SetReplyContext(&context);
        link.OpenPort(device.Path());
        ASSERT_EQ(link.State(), LinkState::Idle);
    }

    // Sends a private request; its answers are collected.
    bool Send(const std::string& text)
    {
        return link.SendPrivateRequest(text, [this](const std::optional<std::string>& frame) {
            answers.push_back(frame ? *frame : std::string("<none>"));
        });
    }

    AlertRecorder alerts;
    DeviceEnd device;
    RzkLink link;
    RecordingContext context;
    std::vector<std::string> answers;
};

TEST_F(PrivateRequestTest, TheAnswerReachesItsSenderAndNoWindow)
{
    link.Shared().activeWindow = kWellWindow;
    ASSERT_TRUE(Send("!RZCf<ftp>"));
    EXPECT_EQ(link.State(), LinkState::Waiting);
    EXPECT_EQ(device.ReadLine(), AddChecksum("!RZCf<ftp>"));
    device.Reply("RZCf<ftp><enable>1\r</ftp>");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !answers.empty(); }));
    std::string frame = AddChecksum("$RZCf<ftp><enable>1\r</ftp>");
    frame.pop_back();
    EXPECT_EQ(answers, std::vector<std::string>{frame});
    EXPECT_TRUE(context.calls.empty());  // the well-control window got no "f"
    EXPECT_EQ(link.Shared().activeWindow, kWellWindow);
    EXPECT_EQ(link.State(), LinkState::Idle);
}

TEST_F(PrivateRequestTest, ALateAnswerIsDroppedAndTheNextRequestGetsItsOwn)
{
    ASSERT_TRUE(Send("!RZSr"));
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !answers.empty(); }, 8000));
    EXPECT_EQ(answers, std::vector<std::string>{"<none>"});
    EXPECT_EQ(link.State(), LinkState::Idle);
    // The answer comes after all: it must not set the main window's mode.
    device.Reply("RZSr3");
    QTest::qWait(400);
    EXPECT_TRUE(context.calls.empty()) << context.calls.front();
    // A window's next request gets its answer as usual.
    ASSERT_TRUE(link.SendRequest("!RZSr"));
    device.Reply("RZSr1");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !context.calls.empty(); }));
    EXPECT_EQ(context.calls.front(), "SetOperatingMode 1");
}

TEST_F(PrivateRequestTest, ItWaitsItsTurnAndEndsWithThePort)
{
    ASSERT_TRUE(link.SendRequest("!RZSV"));
    EXPECT_FALSE(Send("!RZSr"));  // another exchange waits: nothing sent
    EXPECT_EQ(device.ReadLine(), AddChecksum("!RZSV"));
    EXPECT_EQ(device.ReadLine(300), "");
    device.Reply("RZSVv1");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.State() == LinkState::Idle; }));

    ASSERT_TRUE(Send("!RZSr"));
    link.ClosePort();
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !answers.empty(); }, 1000));
    EXPECT_EQ(answers, std::vector<std::string>{"<none>"});
    EXPECT_FALSE(Send("!RZSr"));  // the port is closed
}

}  // namespace
}  // namespace rzk::test
