// The traffic monitor against the simulated device: opened from the "Сервис"
// menu, it shows the probe, the handshake and the initial reads with their
// checksum verdicts, a corrupted checksum as wrong, a reply in bursts as its
// chunks and one frame, the test window's poll. The link records from the
// program's start: opened late, the monitor shows what came before; closed,
// it stops following the link and the session stays.
#include <QAction>
#include <QBrush>
#include <QTableView>

#include "program_fixture.h"
#include "protocol/frame.h"
#include "ui/monitor/traffic_format.h"
#include "ui/monitor/traffic_model.h"
#include "ui/monitor/traffic_monitor.h"

namespace rzk::e2e {
namespace {

class TrafficMonitorE2E : public ProgramTest {
protected:
    TTrafficMonitor* OpenMonitor()
    {
        auto* action = form_->findChild<QAction*>(QStringLiteral("trafficMonitorAction"));
        if (!action)
            throw std::runtime_error("no monitor in the Сервис menu");
        action->trigger();
        auto* monitor = form_->findChild<TTrafficMonitor*>(QStringLiteral("TrafficMonitor"));
        if (!monitor)
            throw std::runtime_error("no monitor window");
        return monitor;
    }

    // The record's lines other than chunks: direction, kind, verdict, letter
    // and the visible text, one string each.
    static std::vector<std::string> Lines(const TrafficRing& log, std::uint64_t from = 0)
    {
        std::vector<std::string> out;
        for (std::uint64_t n = std::max(from, log.First()); n < log.Total(); ++n) {
            const TrafficLine& line = log.At(n);
            if (line.kind == TrafficKind::Chunk)
                continue;
            out.push_back((DirectionText(line.direction) + QLatin1Char(' ') + KindText(line.kind) + QLatin1Char(' ') +
                           VerdictText(line) + QLatin1Char(' ') + LetterText(line.letter) + QLatin1Char(' ') +
                           VisibleText(line.bytes))
                              .toStdString());
        }
        return out;
    }

    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string all;
        for (const auto& l : lines)
            all += l + "\n";
        return all;
    }

    // Every chunk received, joined.
    static std::string Received(const TrafficRing& log, std::uint64_t from = 0)
    {
        std::string all;
        for (std::uint64_t n = std::max(from, log.First()); n < log.Total(); ++n)
            if (log.At(n).kind == TrafficKind::Chunk)
                all += log.At(n).bytes;
        return all;
    }
};

TEST_F(TrafficMonitorE2E, HandshakeInitialReadsAndACorruptedChecksum)
{
    TTrafficMonitor* monitor = OpenMonitor();
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_FALSE(monitor->isModal());
    EXPECT_EQ(form_->Link().Tap(), monitor);
    const TrafficRing& log = monitor->Record();

    Connect();
    const std::vector<std::string> lines = Lines(log);
    ASSERT_EQ(lines.size(), 13u) << Joined(lines);
    EXPECT_EQ(lines[0], "← РЗК запрос at+gmm нет  at+gmm\\r\\n");
    EXPECT_EQ(lines[1], "→ РЗК ответ DEDAV   DEDAV64\\n");
    EXPECT_EQ(lines[2], "← РЗК подтверждение нет  $DEDAV\\r\\n");
    EXPECT_EQ(lines[3], "→ РЗК команда  V " + VisibleText(AddChecksum("!RZSV")).toStdString());
    EXPECT_EQ(lines[4].rfind("← РЗК кадр верна V $RZSV", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "→ РЗК команда  r " + VisibleText(AddChecksum("!RZSr")).toStdString());
    EXPECT_EQ(lines[6].rfind("← РЗК кадр верна r $RZSr", 0), 0u) << lines[6];
    EXPECT_EQ(lines[7], "→ РЗК команда  f " + VisibleText(AddChecksum("!RZSf")).toStdString());
    EXPECT_EQ(lines[8].rfind("← РЗК кадр верна f $RZSf", 0), 0u) << lines[8];
    EXPECT_EQ(lines[9], "→ РЗК команда  c " + VisibleText(AddChecksum("!RZSc")).toStdString());
    EXPECT_EQ(lines[10].rfind("← РЗК кадр верна c $RZSc", 0), 0u) << lines[10];
    // The sensor unit's channel 1, nested, and its answer.
    EXPECT_EQ(lines[11], "→ РЗК команда  ~ " + VisibleText(AddChecksum(NestSensorCommand("#MRN000u1"))).toStdString());
    EXPECT_EQ(lines[12].rfind("← РЗК кадр верна ~ $~", 0), 0u) << lines[12];

    // What was sent is what the device received, byte for byte.
    std::string sent;
    for (std::uint64_t n = 0; n < log.Total(); ++n)
        if (log.At(n).direction == TrafficDirection::Sent)
            sent += log.At(n).bytes;
    std::string commands;
    for (const auto& line : sim_->CommandLog())
        commands += line;
    EXPECT_EQ(sent, commands);
    // The chunks are every byte received; each frame lies in them with its LF.
    const std::string received = Received(log);
    EXPECT_EQ(received.rfind("at+gmm\r\n$DEDAV\r\n", 0), 0u) << received;
    for (std::uint64_t n = 0; n < log.Total(); ++n) {
        if (log.At(n).kind == TrafficKind::Frame) {
            EXPECT_NE(received.find(log.At(n).bytes + "\n"), std::string::npos) << log.At(n).bytes;
        }
    }

    // A reply whose checksum the device corrupts: the frame is shown wrong, in red.
    const std::uint64_t before = log.Total();
    sim_->CorruptNext();
    Click("sButton16");  // "Уст. время"
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Несовпадение контрольной суммы"), kRed)) << LogText();
    const std::vector<std::string> fault = Lines(log, before);
    ASSERT_EQ(fault.size(), 2u) << Joined(fault);
    EXPECT_EQ(fault[0].rfind("→ РЗК команда  D !RZCD", 0), 0u) << fault[0];
    EXPECT_EQ(fault[1].rfind("← РЗК кадр НЕВЕРНА D $RZCD", 0), 0u) << fault[1];
    const std::string& wrong = log.At(log.Total() - 1).bytes;
    EXPECT_FALSE(VerifyFrame(wrong));
    EXPECT_TRUE(VerifyFrame(wrong.substr(0, wrong.size() - 2) + HexByte(Checksum(wrong.substr(0, wrong.size() - 2)))));

    // The window shows the same lines; the wrong frame in red at the bottom.
    auto* view = monitor->findChild<QTableView*>(QStringLiteral("trafficView"));
    ASSERT_NE(view, nullptr);
    const int rows = view->model()->rowCount();
    ASSERT_EQ(rows, 15);
    const QModelIndex last = view->model()->index(rows - 1, TrafficModel::VerdictColumn);
    EXPECT_EQ(last.data().toString(), QStringLiteral("НЕВЕРНА"));
    EXPECT_EQ(last.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    EXPECT_EQ(view->model()->index(4, TrafficModel::VerdictColumn).data().toString(), QStringLiteral("верна"));
}

TEST_F(TrafficMonitorE2E, AReplyInBurstsIsItsChunksAndOneFrame)
{
    Connect();
    TTrafficMonitor* monitor = OpenMonitor();  // opened on a running link
    const TrafficRing& log = monitor->Record();
    const std::uint64_t before = log.Total();

    sim_->SetSplit(4, 60);  // gaps well inside the quiet interval, long enough to be seen apart
    Click("sButton16");
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Дата и время установлены"), kGreen)) << LogText();
    sim_->SetSplit(0, 0);
    int chunks = 0;
    for (std::uint64_t n = before; n < log.Total(); ++n)
        chunks += log.At(n).kind == TrafficKind::Chunk;
    EXPECT_GE(chunks, 2);
    const std::vector<std::string> lines = Lines(log, before);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[1].rfind("← РЗК кадр верна D $RZCD", 0), 0u) << lines[1];
    EXPECT_EQ(Received(log, before), log.At(log.Total() - 1).bytes + "\n");
}

TEST_F(TrafficMonitorE2E, ThePollIsShownAsSuch)
{
    Connect();
    TTrafficMonitor* monitor = OpenMonitor();
    const TrafficRing& log = monitor->Record();
    const std::uint64_t before = log.Total();
    form_->Link().SendPollCommand("!RZST");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.Total() > before && log.At(log.Total() - 1).kind == TrafficKind::Frame; }, 5000));
    const std::vector<std::string> lines = Lines(log, before);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0], "→ РЗК опрос теста  T " + VisibleText(AddChecksum("!RZST")).toStdString());
    EXPECT_EQ(lines[1].rfind("← РЗК кадр верна T $RZST", 0), 0u) << lines[1];
}

TEST_F(TrafficMonitorE2E, OpenedAfterTheExchangeItShowsItAndClosedItKeepsIt)
{
    Connect();  // nobody looks
    TTrafficMonitor* monitor = OpenMonitor();
    const TrafficRing& log = monitor->Record();
    const std::vector<std::string> lines = Lines(log);
    ASSERT_GE(lines.size(), 13u) << Joined(lines);
    EXPECT_EQ(lines[0], "← РЗК запрос at+gmm нет  at+gmm\\r\\n");
    EXPECT_EQ(lines[2], "← РЗК подтверждение нет  $DEDAV\\r\\n");
    auto* view = monitor->findChild<QTableView*>(QStringLiteral("trafficView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model()->index(0, TrafficModel::TextColumn).data().toString(), QStringLiteral("at+gmm\\r\\n"));
    const int rows = view->model()->rowCount();
    EXPECT_GE(rows, 13);

    // Closed, the window only hides: it no longer follows the link, which
    // records on; opened again, it is the same window with the whole session.
    QPointer<TTrafficMonitor> watch(monitor);
    monitor->close();
    QTest::qWait(50);
    ASSERT_FALSE(watch.isNull()) << "closing hides the window, the session stays";
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_EQ(form_->Link().Tap(), nullptr);
    const std::uint64_t before = log.Total();
    Click("sButton16");  // "Уст. время"
    ASSERT_TRUE(WaitForLogLine(QStringLiteral("Дата и время установлены"), kGreen)) << LogText();
    EXPECT_GT(log.Total(), before);
    EXPECT_EQ(OpenMonitor(), monitor);
    EXPECT_EQ(form_->Link().Tap(), monitor);
    EXPECT_EQ(view->model()->rowCount(), rows + 2);
    EXPECT_EQ(view->model()->index(0, TrafficModel::TextColumn).data().toString(), QStringLiteral("at+gmm\\r\\n"));
    EXPECT_EQ(view->model()->index(rows + 1, TrafficModel::VerdictColumn).data().toString(), QStringLiteral("верна"));
}

}  // namespace
}  // namespace rzk::e2e
