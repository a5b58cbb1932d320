// The traffic monitor window, a view of the link's ring: it shows what the
// ring recorded before it was opened and keeps it when closed; it follows the
// ring only while shown, shows the lines through its filter, copies the
// selected rows, saves the whole session, clears, and shows how many lines
// the ring dropped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "link/rzk_link.h"
#include "protocol/clock.h"
#include "ui/controls/alerts.h"
#include "ui/controls/qstring_print.h"
#include "ui/controls/save_file.h"
#include "ui/monitor/traffic_format.h"
#include "ui/monitor/traffic_model.h"
#include "ui/monitor/traffic_monitor.h"

namespace rzk::test {
namespace {

// Tests TTrafficMonitor, the window over a real RzkLink's traffic ring. SetUp narrows the ring to
// 50 lines, then builds and shows the window. Showing it makes the window the link's tap, so it
// hears each line as the ring records it. Hiding or deleting it unhooks it, while the ring keeps
// recording. Helpers find controls by object name and read the window's table model, and
// AlertRecorder collects the alerts the window raises. Exchange feeds eleven lines: four chunks,
// four quiet-time buffers and three sent lines. The default filter shows seven of them, because it
// hides chunks.
class TrafficMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The bound is set before the window exists, so the count label reports it as 50 lines.
        link.Traffic().SetBounds(50, TrafficRing::kDefaultByteBound);
        // The test owns the window and deletes it in TearDown. Deleting nullptr there is harmless.
        monitor = new TTrafficMonitor(link);
        monitor->show();
    }
    void TearDown() override { delete monitor; }

    // A missing control records a non-fatal failure and returns nullptr.
    template <typename T> T* Find(const char* name) const
    {
        T* w = monitor->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            ADD_FAILURE() << "no control " << name;
        return w;
    }
    QTableView* View() const { return Find<QTableView>("trafficView"); }
    int Rows() const { return View()->model()->rowCount(); }
    QString Text(int row) const { return View()->model()->index(row, TrafficModel::TextColumn).data().toString(); }

    // A short exchange as the link reports it to its ring: the handshake, a
    // read and its answer, a table read whose answer has a wrong checksum.
    void Exchange()
    {
        // The ring is driven through its LinkTap interface, the same calls the link makes.
        LinkTap& tap = link.Traffic();
        // Each handshake step is a received chunk, then the quiet-time buffer, then the answer
        // sent.
        tap.TapReceived("at+gmm\r\n");
        tap.TapQuiet("at+gmm\r\n", BufferKind::Probe, false);
        tap.TapSent("DEDAV64\n", SentKind::ProbeAnswer);
        // TapQuietDone marks the end of the quiet timer, which is when the window shows waiting
        // lines.
        tap.TapQuietDone();
        tap.TapReceived("$DEDAV\r\n");
        tap.TapQuiet("$DEDAV\r\n", BufferKind::Confirmation, false);
        tap.TapSent("!RZSf40\n", SentKind::Command);
        tap.TapQuietDone();
        // The checksum in this frame is reported as correct (true). The frame at 216 is reported
        // as wrong.
        tap.TapReceived("$RZSf...\n");
        tap.TapQuiet("$RZSf...\n", BufferKind::Frame, true);
        tap.TapSent("!RZSc3D\n", SentKind::Command);
        tap.TapQuietDone();
        tap.TapReceived("$RZSc01XX\n");
        tap.TapQuiet("$RZSc01XX\n", BufferKind::Frame, false);
        tap.TapQuietDone();
    }

    AlertRecorder alerts;
    RzkLink link;
    TTrafficMonitor* monitor = nullptr;
};

TEST_F(TrafficMonitorTest, OpenedLateItShowsWhatTheLinkRecordedBefore)
{
    // The window is removed first, so the exchange is recorded with no one following.
    delete monitor;
    monitor = nullptr;
    Exchange();  // nobody looks
    monitor = new TTrafficMonitor(link);
    monitor->show();
    // A window created later reads the ring from its start, so it shows all seven rows.
    ASSERT_EQ(Rows(), 7);
    EXPECT_EQ(Text(0), QStringLiteral("at+gmm\\r\\n"));
    EXPECT_EQ(Text(6), QStringLiteral("$RZSc01XX"));
    // The box holds "all" plus the letters c and f. The handshake lines have no letter.
    EXPECT_EQ(Find<QComboBox>("letterBox")->count(), 3);
    // 11 recorded lines, 7 shown under the default filter, and none dropped under the 50-line
    // bound.
    EXPECT_EQ(Find<QLabel>("countLabel")->text(),
              QStringLiteral("Строк: 11, показано: 7, отброшено (предел 50 строк или 16 МБ): 0"));
}

TEST_F(TrafficMonitorTest, ClosedItKeepsTheSessionAndFollowsTheLinkOnlyWhileShown)
{
    Exchange();
    EXPECT_EQ(link.Tap(), monitor);
    QPointer<TTrafficMonitor> watch(monitor);
    // If closing deleted the window, the QPointer would become null once deferred deletes run. The
    // assertion then fails instead of the test touching freed memory.
    monitor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (watch.isNull())
        monitor = nullptr;
    ASSERT_NE(monitor, nullptr) << "closing only hides the window";
    // A hidden window is no longer the tap.
    EXPECT_EQ(link.Tap(), nullptr);
    // The link records on while the window is closed; shown again, it catches up.
    link.Traffic().TapSent("!RZSV5A\n", SentKind::Command);
    link.Traffic().TapQuietDone();
    monitor->show();
    EXPECT_EQ(link.Tap(), monitor);
    // The seven earlier rows plus the line recorded while the window was hidden.
    ASSERT_EQ(Rows(), 8);
    EXPECT_EQ(Text(0), QStringLiteral("at+gmm\\r\\n"));
    EXPECT_EQ(Text(7), QStringLiteral("!RZSV5A\\n"));
    // The window that goes takes nothing with it: the next one shows it all.
    delete monitor;
    // Deletion unhooks the window from the link as well.
    EXPECT_EQ(link.Tap(), nullptr);
    monitor = new TTrafficMonitor(link);
    monitor->show();
    // The lines live in the link's ring, not in the window, so a new window shows all eight.
    EXPECT_EQ(Rows(), 8);
}

TEST_F(TrafficMonitorTest, LinesAppearWhenTheLineGoesQuietOrWhenTheSenderIsDone)
{
    LinkTap& tap = link.Traffic();
    // Chunks are hidden by default. They must be shown so that the chunk rows can be counted.
    Find<QCheckBox>("chunksBox")->setChecked(true);
    // Chunks wait for the quiet timer: showing them earlier would wake the
    // program while the reply is still coming.
    tap.TapReceived("$RZS");
    // Runs the event loop for 50 ms. The chunk still waits for the quiet timer.
    QTest::qWait(50);
    EXPECT_EQ(Rows(), 0);
    tap.TapReceived("f...\n");
    // The quiet-time buffer alone does not trigger display either.
    tap.TapQuiet("$RZSf...\n", BufferKind::Frame, true);
    EXPECT_EQ(Rows(), 0);
    tap.TapQuietDone();
    // Two chunks and the frame appear together on TapQuietDone.
    EXPECT_EQ(Rows(), 3) << "shown at once";
    // What the program sends is shown once the sending handler is done.
    tap.TapSent("!RZSc3D\n", SentKind::Command);
    EXPECT_EQ(Rows(), 3);
    // The sent line appears only after the event loop runs.
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(), 4);
    // Text that never goes quiet is shown once a second.
    tap.TapReceived("noise");
    // Nothing appears within the first 700 ms, then the line appears within the next second, so
    // periodic display comes about once a second.
    EXPECT_FALSE(QTest::qWaitFor([&] { return Rows() == 5; }, 700));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rows() == 5; }, 1000));
}

TEST_F(TrafficMonitorTest, ShowsAnExchangeWithItsCounts)
{
    Exchange();
    ASSERT_EQ(Rows(), 7);
    EXPECT_EQ(Text(0), QStringLiteral("at+gmm\\r\\n"));
    EXPECT_EQ(Text(1), QStringLiteral("DEDAV64\\n"));
    EXPECT_EQ(Text(6), QStringLiteral("$RZSc01XX"));
    EXPECT_EQ(Find<QLabel>("countLabel")->text(),
              QStringLiteral("Строк: 11, показано: 7, отброшено (предел 50 строк или 16 МБ): 0"));
}

TEST_F(TrafficMonitorTest, ALineCutToItsBoundIsShownWithItsMark)
{
    Find<QCheckBox>("chunksBox")->setChecked(true);
    link.Traffic().TapReceived(std::string(30'000, '7'));
    // UpdateLines pulls the ring in at once, without waiting for a timer.
    monitor->UpdateLines();
    ASSERT_EQ(Rows(), 1);
    // The kept kMaxLineBytes characters, followed by the cut mark. The mark counts the 30,000 −
    // kMaxLineBytes bytes that were not kept.
    const QString shown =
        QString(TrafficRing::kMaxLineBytes, QLatin1Char('7')) +
        QStringLiteral(" … (запись обрезана, не показано байт: %1)").arg(30'000 - TrafficRing::kMaxLineBytes);
    EXPECT_EQ(Text(0), shown);
    // The tooltip repeats the full shown text.
    EXPECT_EQ(View()->model()->index(0, TrafficModel::TextColumn).data(Qt::ToolTipRole).toString(), shown);
}

TEST_F(TrafficMonitorTest, FiltersByDirectionLetterAndChunks)
{
    Exchange();
    auto* letters = Find<QComboBox>("letterBox");
    ASSERT_EQ(letters->count(), 3);
    EXPECT_EQ(letters->itemText(0), QStringLiteral("все"));
    EXPECT_EQ(letters->itemText(1), QStringLiteral("c"));
    EXPECT_EQ(letters->itemText(2), QStringLiteral("f"));

    // Index 2 is f. Its command and frame show, and its chunk stays hidden.
    letters->setCurrentIndex(2);
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ(Text(0), QStringLiteral("!RZSf40\\n"));
    // A frame's text stops before its LF, while the sent command still shows its escaped LF.
    EXPECT_EQ(Text(1), QStringLiteral("$RZSf..."));

    // Index 2 of the direction box means received.
    Find<QComboBox>("directionBox")->setCurrentIndex(2);  // received
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Text(0), QStringLiteral("$RZSf..."));

    letters->setCurrentIndex(0);
    Find<QCheckBox>("chunksBox")->setChecked(true);
    // Any letter, received, with chunks: 4 chunks + 4 quiet-time buffers = 8.
    EXPECT_EQ(Rows(), 8);
    Find<QComboBox>("directionBox")->setCurrentIndex(1);  // sent
    // Index 1 of the direction box means sent: the three sent lines.
    EXPECT_EQ(Rows(), 3);

    // A new letter joins the box; the chosen one stays chosen.
    letters->setCurrentIndex(1);
    link.Traffic().TapSent("!RZSV5A\n", SentKind::Command);
    link.Traffic().TapQuietDone();
    // V sorts before c, so it is inserted at index 1. The chosen item moves with it and stays c.
    ASSERT_EQ(letters->count(), 4);
    EXPECT_EQ(letters->currentText(), QStringLiteral("c"));
    EXPECT_EQ(letters->itemText(1), QStringLiteral("V"));
}

TEST_F(TrafficMonitorTest, CopiesTheSelectedRows)
{
    Exchange();
    QApplication::clipboard()->clear();
    // Row 6 is selected first and row 5 is added, yet the copy comes out in table order: row 5,
    // then row 6.
    View()->selectRow(6);
    View()->selectionModel()->select(View()->model()->index(5, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(Find<QPushButton>("copyButton"), Qt::LeftButton);
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    // Each row ends with a LF, so the split leaves an empty last part: two rows give three parts.
    ASSERT_EQ(copied.size(), 3) << (copied.join(QLatin1Char('|'))).toStdString();
    // Columns are padded to fixed widths, so an empty verdict leaves a run of spaces.
    EXPECT_TRUE(copied[0].endsWith(QStringLiteral("команда                 c  !RZSc3D\\n"))) << copied[0].toStdString();
    EXPECT_TRUE(copied[1].endsWith(QStringLiteral("кадр           НЕВЕРНА  c  $RZSc01XX"))) << copied[1].toStdString();
    EXPECT_EQ(copied[2], QString());
}

TEST_F(TrafficMonitorTest, SavesTheWholeSessionWhateverTheFilter)
{
    // FixedClock fixes the time used in the suggested file name and in the session header.
    const LocalTime now{2026, 12, 12, 10, 0, 0, 0};
    FixedClock clock{now};
    Exchange();
    // A letter filter is set to show that it does not narrow the saved file.
    Find<QComboBox>("letterBox")->setCurrentIndex(1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("сеанс.txt"));
    // SaveFileAnswer answers the save dialog with this path and records what the dialog suggested.
    SaveFileAnswer answer(path);
    QTest::mouseClick(Find<QPushButton>("saveButton"), Qt::LeftButton);
    EXPECT_EQ(answer.Asked(), 1);
    EXPECT_EQ(answer.LastSuggestion(), QStringLiteral("обмен_2026-12-12_10-00-00.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    // WriteSession, given the same record and time, builds the bytes the file must hold exactly.
    ASSERT_TRUE(WriteSession(expected, monitor->Record(), now));
    EXPECT_EQ(text, QString::fromUtf8(expected.data()));
    // Four header lines plus one line for each of the 11 recorded lines.
    EXPECT_EQ(text.count(QLatin1Char('\n')), 4 + 11) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("запрос at+gmm  нет"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("НЕВЕРНА  c  $RZSc01XX\n"))) << text.toStdString();
    EXPECT_TRUE(alerts.All().isEmpty());
}

TEST_F(TrafficMonitorTest, AFailedSaveIsReported)
{
    Exchange();
    // The folder does not exist, so writing fails and one alert is raised, naming the path.
    SaveFileAnswer answer(QStringLiteral("/nonexistent-folder/x.txt"));
    monitor->SaveSession();
    ASSERT_EQ(alerts.All().size(), 1);
    EXPECT_TRUE(alerts.Last().startsWith(QStringLiteral("Не удалось сохранить файл /nonexistent-folder/x.txt")))
        << alerts.Last().toStdString();
    // An empty answer stands for a cancelled dialog.
    SaveFileAnswer cancel{QString()};
    monitor->SaveSession();
    EXPECT_EQ(alerts.All().size(), 1) << "a cancelled save says nothing";
}

TEST_F(TrafficMonitorTest, ShowsTheDroppedLinesAndClears)
{
    for (int i = 0; i < 80; ++i)
        link.Traffic().TapSent("!RZSc" + std::to_string(i), SentKind::Command);
    monitor->UpdateLines();
    EXPECT_EQ(Rows(), 50);
    EXPECT_EQ(Text(0), QStringLiteral("!RZSc30"));
    EXPECT_EQ(Find<QLabel>("countLabel")->text(),
              QStringLiteral("Строк: 50, показано: 50, отброшено (предел 50 строк или 16 МБ): 30"));
    // Clearing empties the ring, the letter box (down to its "all" item) and the dropped count.
    QTest::mouseClick(Find<QPushButton>("clearButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Find<QComboBox>("letterBox")->count(), 1);
    EXPECT_EQ(Find<QLabel>("countLabel")->text(),
              QStringLiteral("Строк: 0, показано: 0, отброшено (предел 50 строк или 16 МБ): 0"));
}

TEST_F(TrafficMonitorTest, FollowsTheNewestLineUnlessScrolledAway)
{
    for (int i = 0; i < 50; ++i)
        link.Traffic().TapSent("!RZSc" + std::to_string(i), SentKind::Command);
    // Fifty rows overflow the view. After the update the view scrolls to its newest row.
    monitor->UpdateLines();
    QScrollBar* bar = View()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Moving the bar off its bottom stops the view from following. The next line arrives and
    // leaves it at the top.
    bar->setValue(0);
    link.Traffic().TapSent("!RZSV", SentKind::Command);
    link.Traffic().TapQuietDone();
    EXPECT_EQ(bar->value(), 0);
}

}  // namespace
}  // namespace rzk::test
