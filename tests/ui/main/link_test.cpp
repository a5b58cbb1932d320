// The link against a pseudo-terminal playing the device: handshake, the
// initial reads one per reply, checksum failures, text in front of a frame,
// and a reply whose handler fails.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

#include "link/rzk_link.h"
#include "protocol/recording_context.h"
#include "serial/bcport.h"
#include "ui/controls/alerts.h"
#include "ui/controls/app_errors.h"
#include "ui/main/device_end.h"

namespace rzk::test {
namespace {

// The recording context wired to the link, as the main window is: sends and
// the initial read sequence go through the link, the shared settings are the
// link's.
class LinkContext : public RecordingContext {
public:
    explicit LinkContext(RzkLink& link) : link_(link) {}
    int ActiveWindow() const override { return link_.Shared().activeWindow; }
    int DecimalPoint() const override { return link_.Shared().decimalPoint; }
    void SendCommand(const std::string& text) override
    {
        RecordingContext::SendCommand(text);
        link_.SendCommand(text);
    }
    void SendNextInitialRequest() override
    {
        RecordingContext::SendNextInitialRequest();
        link_.SendNextInitialRequest();
    }

private:
    RzkLink& link_;
};

// The frame text a reply body arrives as: "$", the body, its checksum.
std::string FrameText(const std::string& body)
{
    std::string framed = AddChecksum("$" + body);
    framed.pop_back();
    return framed;
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.Ok());
        GuardLinkSteps(link);  // as the program does: failures reach the alerts
        link.SetReplyContext(&context);
        QObject::connect(&link, &RzkLink::LogLine, [this](const QString& text, LogKind kind) {
            logLines << QString::number(static_cast<int>(kind)) + ":" + text;
        });
        link.OpenPort(device.Path());
        ASSERT_TRUE(link.BComPort1->IsOpen());
        ASSERT_EQ(link.State(), LinkState::Idle);
    }

    static QString Line(LogKind kind, const QString& text)
    {
        return QString::number(static_cast<int>(kind)) + ":" + text;
    }

    AlertRecorder alerts;
    DeviceEnd device;
    RzkLink link;
    LinkContext context{link};
    QStringList logLines;
};

TEST_F(LinkTest, DesignTimePortSettings)
{
    RzkLink fresh;
    const TBComPort& port = *fresh.BComPort1;
    EXPECT_EQ(port.Port(), "COM2");
    EXPECT_EQ(port.BaudRate(), br9600);
    EXPECT_EQ(port.ByteSize(), bs8);
    EXPECT_EQ(port.Parity(), paNone);
    EXPECT_EQ(port.StopBits(), sb1);
    EXPECT_EQ(port.InBufSize(), 2048);
    EXPECT_EQ(port.OutBufSize(), 2048);
    EXPECT_EQ(port.SyncMethod(), smThreadSync);
    EXPECT_EQ(port.Timeouts().ReadInterval(), -1);
    EXPECT_EQ(port.Timeouts().ReadTotalMultiplier(), 0);
    EXPECT_EQ(port.Timeouts().ReadTotalConstant(), 0);
    EXPECT_EQ(port.Timeouts().WriteTotalMultiplier(), 100);
    EXPECT_EQ(port.Timeouts().WriteTotalConstant(), 1000);
    EXPECT_EQ(fresh.Timer1->interval(), 150);
    EXPECT_TRUE(fresh.Timer1->isSingleShot());
    // Closed: a command goes nowhere and nothing fails.
    EXPECT_NO_THROW(fresh.SendCommand("!RZSV"));
}

TEST_F(LinkTest, HandshakeThenInitialReadsOnePerReply)
{
    device.Write("at+gmm\r\n");
    EXPECT_EQ(device.ReadLine(), std::string("DEDAV64\n"));
    EXPECT_TRUE(logLines.isEmpty());

    device.Write("\r\n$DEDAV\r\n");
    EXPECT_EQ(device.ReadLine(), Framed("!RZSV"));
    EXPECT_EQ(logLines, QStringList{Line(LogKind::Info, QStringLiteral("Установлено соединение с РЗК"))});

    device.Reply("RZSV" + std::string("RZK65 v2.1") + '\0');
    EXPECT_EQ(device.ReadLine(), Framed("!RZSr"));
    device.Reply("RZSr1");
    EXPECT_EQ(device.ReadLine(), Framed("!RZSf"));
    device.Reply("RZSf8012345678911\r\r\r\r\r");
    EXPECT_EQ(device.ReadLine(), Framed("!RZSc"));
    // The table ends the sequence; the sensor unit is asked for its channel
    // while the decimal-point position is unknown.
    device.Reply("RZSc0100122");
    EXPECT_EQ(device.ReadLine(), Framed(NestSensorCommand("#MRN000u1")));

    const std::vector<std::string> expected{
        "[blue] Версия",
        "device [blue] RZK65 v2.1",
        "SendNextInitialRequest",
        "SetOperatingMode 1",
        "SendNextInitialRequest",
        "ParsePhones " + FrameText("RZSf8012345678911\r\r\r\r\r"),
        "SendNextInitialRequest",
        "ParseDeviceTable " + FrameText("RZSc0100122"),
        "send " + NestSensorCommand("#MRN000u1"),
    };
    EXPECT_EQ(context.calls, expected);
    EXPECT_EQ(link.InitialRequestCounter(), 4);
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(LinkTest, ProbeWinsOverConfirmationInOneBuffer)
{
    device.Write("at+gmm$DEDAV\r\n");
    EXPECT_EQ(device.ReadLine(), std::string("DEDAV64\n"));
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_TRUE(link.ReceiveBuffer().empty());
}

TEST_F(LinkTest, CommandWhileConfirmationWaitsGoesOutUnframed)
{
    device.Write("$DEDAV\r\n");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.ReceiveBuffer().find("$DEDAV") != std::string::npos; }));
    link.Timer1->stop();
    link.SendCommand("!RZSV");
    link.SendCommand("!RZSr");  // still waiting: also unframed
    link.Timer1Timer();
    link.SendCommand("!RZSc");  // buffer emptied: framed again
    std::string sent;
    while (sent.size() < 10 + Framed("!RZSV").size() + Framed("!RZSc").size()) {
        const std::string line = device.ReadLine(1000);
        if (line.empty())
            break;
        sent += line;
    }
    EXPECT_EQ(sent, "!RZSV!RZSr" + Framed("!RZSV") + Framed("!RZSc"));
}

TEST_F(LinkTest, ChecksumFailuresAreLoggedAndDropped)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // "$RZSZ" sums to 0x7D: its checksum holds a hex letter.
    const std::string lowercaseSum = QString::fromStdString(HexByte(Checksum("$RZSZ"))).toLower().toStdString();
    ASSERT_NE(lowercaseSum, HexByte(Checksum("$RZSZ")));
    const std::vector<Case> cases{
        {"wrong digits", "$RZSC00\n"},
        {"lowercase hex", "$RZSZ" + lowercaseSum + "\n"},
        {"two frames joined", AddChecksum("$RZSC") + AddChecksum("$RZSD")},
        {"cut short", "$RZ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logLines.clear();
        context.calls.clear();
        device.Write(c.bytes);
        ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !logLines.isEmpty(); }));
        EXPECT_EQ(logLines, QStringList{Line(LogKind::Error, QStringLiteral("Несовпадение контрольной суммы"))});
        EXPECT_TRUE(context.calls.empty());
        EXPECT_TRUE(link.ReceiveBuffer().empty());
    }
}

TEST_F(LinkTest, TextBeforeTheFrameDoesNotShiftIt)
{
    // Noise without a marker stays in the buffer, unreported.
    device.Write("xx~RZ");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.ReceiveBuffer() == "xx~RZ"; }));
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !link.Timer1->isActive(); }));
    EXPECT_EQ(link.ReceiveBuffer(), "xx~RZ");

    // The next frame is verified and dispatched from its own "$".
    device.Write("junk\n" + AddChecksum("$RZSr1"));
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !context.calls.empty(); }));
    EXPECT_EQ(context.calls.front(), "SetOperatingMode 1");
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_TRUE(link.ReceiveBuffer().empty());
}

// "Стоп" in the middle of a reply: its beginning is dropped with the port,
// neither reported later nor joined to the first reply after "Пуск".
TEST_F(LinkTest, AReplyCutShortByClosingThePortIsNotJoinedToTheNext)
{
    device.Write("$RZSr1");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.ReceiveBuffer() == "$RZSr1"; }));
    link.ClosePort();
    EXPECT_TRUE(link.ReceiveBuffer().empty());
    EXPECT_FALSE(link.Timer1->isActive());
    link.OpenPort(device.Path());
    ASSERT_TRUE(link.BComPort1->IsOpen());
    device.Write(AddChecksum("$RZSr0"));
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !context.calls.empty(); }));
    EXPECT_EQ(context.calls.front(), "SetOperatingMode 0");
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LinkTest, FailingHandlerEmptiesTheBufferAndIsReported)
{
    link.SetInitialRequestCounter(3);
    device.Reply("RZSrX");  // the mode digit is not a number
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return !alerts.All().isEmpty(); }));
    EXPECT_EQ(alerts.All().front().kind, AlertKind::Application);
    EXPECT_TRUE(alerts.Last().contains(QStringLiteral("X")));
    EXPECT_TRUE(link.ReceiveBuffer().empty());

    // The next reply is not spoiled by the failed one.
    device.Reply("RZSr0");
    EXPECT_EQ(device.ReadLine(), Framed("!RZSc"));
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_EQ(context.calls, (std::vector<std::string>{"SetOperatingMode 0", "SendNextInitialRequest"}));
}

TEST(AnswerTime, AFewSecondsPlusTheCommandsLineTime)
{
    struct Case {
        std::size_t bytes;
        int bitsPerSecond;
        int ms;
    };
    const std::vector<Case> cases{
        {0, 9600, 3000},          // the device's own time
        {96, 9600, 3100},         // ten bits a character
        {100, 9600, 3105},        // a started millisecond counts
        {300, 2400, 4250},        // a long block on a slow line
        {10, 0, 3000},            // no speed known: the device's time only
        {1u << 30, 9600, 63000},  // never beyond a minute of line time
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnswerTimeMs(c.bytes, c.bitsPerSecond), c.ms) << c.bytes << " at " << c.bitsPerSecond;
}

TEST_F(LinkTest, ARequestWaitsForItsAnswerAndNoOtherStarts)
{
    QList<LinkState> states;
    QObject::connect(&link, &RzkLink::StateChanged, [&states](LinkState s) { states << s; });

    ASSERT_TRUE(link.SendRequest("!RZSr"));
    EXPECT_EQ(device.ReadLine(), Framed("!RZSr"));
    EXPECT_EQ(link.State(), LinkState::Waiting);
    EXPECT_FALSE(link.CanSend());
    EXPECT_TRUE(link.AnswerTimer->isActive());
    // From the request with the command's line time, or the device's own
    // time from the end of the write when that ends later (a slow machine).
    EXPECT_GE(link.AnswerTimer->interval(), AnswerTimeMs(0, 9600));
    EXPECT_LE(link.AnswerTimer->interval(), AnswerTimeMs(Framed("!RZSr").size(), 9600));
    // A second request while the first waits: refused, nothing sent.
    EXPECT_FALSE(link.SendRequest("!RZSV"));
    EXPECT_FALSE(link.BeginRequest());
    // The device's own traffic is never held back.
    link.SendCommand("!RZST");
    EXPECT_EQ(device.ReadLine(), Framed("!RZST"));

    // An answer whose handler sends the next step keeps the exchange going
    // ("V" asks for the next initial read) ...
    link.SetInitialRequestCounter(1);
    device.Reply("RZSV" + std::string("RZK65") + '\0');
    EXPECT_EQ(device.ReadLine(), Framed("!RZSr"));
    EXPECT_EQ(link.State(), LinkState::Waiting);
    // ... one that sends nothing ends it.
    device.Reply("RZSD");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.State() == LinkState::Idle; }));
    EXPECT_FALSE(link.AnswerTimer->isActive());
    EXPECT_EQ(states, (QList<LinkState>{LinkState::Waiting, LinkState::Idle}));

    // A broken answer ends it too: the chain cannot go on.
    ASSERT_TRUE(link.SendRequest("!RZSr"));
    device.ReadLine();
    device.Write("$RZSr1FF\n");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.State() == LinkState::Idle; }));
}

TEST_F(LinkTest, NoAnswerEndsTheWaitWithARedLine)
{
    ASSERT_TRUE(link.SendRequest("!RZSr"));
    link.AnswerTimerTimer();  // the answer time has run out
    EXPECT_EQ(link.State(), LinkState::Idle);
    EXPECT_EQ(logLines, QStringList{Line(LogKind::Error, QStringLiteral("РЗК не ответил на команду"))});
    // A late timer event after the answer has come says nothing.
    logLines.clear();
    link.AnswerTimerTimer();
    EXPECT_TRUE(logLines.isEmpty());
}

TEST_F(LinkTest, ALostDeviceClosesThePort)
{
    int lost = 0;
    QObject::connect(&link, &RzkLink::PortLost, [&lost] { ++lost; });
    ASSERT_TRUE(link.SendRequest("!RZSr"));
    device.Hangup();
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.State() == LinkState::Lost; }));
    EXPECT_FALSE(link.BComPort1->IsOpen());
    EXPECT_FALSE(link.AnswerTimer->isActive());
    EXPECT_TRUE(link.CanSend());
    QTest::qWait(50);
    EXPECT_EQ(lost, 1);
    EXPECT_NO_THROW(link.SendCommand("!RZSr"));  // dropped, as with a closed port
    EXPECT_TRUE(alerts.All().isEmpty());
}

}  // namespace
}  // namespace rzk::test

namespace rzk::test {
namespace {

int Count(const std::vector<std::string>& calls, const std::string& prefix)
{
    int n = 0;
    for (const auto& call : calls)
        n += call.rfind(prefix, 0) == 0;
    return n;
}

// The test window's poll runs beside the user's requests: its answers are
// not the answer a request waits for.
TEST_F(LinkTest, PollAnswersDoNotEndAUsersWait)
{
    ASSERT_TRUE(link.SendRequest("!RZCf<ftp>"));
    device.ReadLine();
    link.SendPollCommand("!RZST");
    device.ReadLine();
    device.Reply("RZST00103005\r");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return Count(context.calls, "ParseStatusReply") == 1; }));
    device.Reply("RZCW01Y");
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return Count(context.calls, "ParseKeyReply") == 1; }));
    link.SendPollCommand("!#MRN000u1");
    device.Write(AddChecksum("$~000u1N"));
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return Count(context.calls, "ParseSensorChannelReply") == 1; }));
    EXPECT_EQ(link.State(), LinkState::Waiting);

    // A sensor-unit frame the poll did not ask for answers the request.
    device.Write(AddChecksum("$~000u1N"));
    ASSERT_TRUE(DeviceEnd::WaitFor([&] { return link.State() == LinkState::Idle; }));
}

// The poll brings a status reply every two seconds: a clock that is not a
// number is reported once until a good one arrives or the window asks again.
TEST_F(LinkTest, ABadStatusClockIsReportedOnce)
{
    int replies = 0;
    auto status = [&](const std::string& body) {
        device.Reply(body);
        ++replies;
        ASSERT_TRUE(DeviceEnd::WaitFor([&] { return Count(context.calls, "ParseStatusReply") == replies; }));
        QTest::qWait(20);  // a box opens from the event loop once the reply is handled
    };
    status("RZST00ab3005\r");
    status("RZST00ab3005\r");
    EXPECT_EQ(alerts.All().size(), 1);
    status("RZST00103005\r");
    status("RZST00ab3005\r");
    // Soon after the first box closed the same message waits a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return alerts.All().size() == 2; }, 3000));
    link.ForgetStatusClockError();
    status("RZST00xx3005\r");
    EXPECT_EQ(alerts.All().size(), 3);
    EXPECT_TRUE(alerts.Last().contains(QStringLiteral("xx")));
}

}  // namespace
}  // namespace rzk::test
