// The traffic monitor's table model: rows follow the record in batches, the
// ring's dropped lines leave the top, the filter chooses the rows, and the
// interval is the time since the row above.
#include <gtest/gtest.h>

#include <QBrush>
#include <QSignalSpy>

#include "protocol/frame.h"
#include "ui/controls/qstring_print.h"
#include "ui/monitor/traffic_model.h"

namespace rzk::test {
namespace {

// Tests TrafficModel, the table model over a TrafficRing. The fixture builds a five-line ring,
// whose steady clock moves 10,000 microseconds per recorded line, and a model reading that ring.
// Each test taps lines into the ring, then calls Sync, which takes in the lines recorded since the
// last Sync as one batch. Cells are then read through index().data(). Taps alone change no row.
// When the ring is cleared, the model is restarted with Restart before it syncs again.
class TrafficModelTest : public ::testing::Test {
protected:
    // The capacity of five lines is small enough that a few taps make the ring drop its oldest
    // lines. The model is built from the log, so log has to be declared before model, as it is.
    TrafficModelTest() : log(5), model(log)
    {
        // Each recorded line takes one reading of this clock, so consecutive lines are 10,000 µs
        // apart. Two lines apart is therefore 20,000 µs, which the interval column shows as
        // "+0.020".
        log.SetSteadyClock([this] { return steady += 10'000; });
    }
    // For a row that does not exist, index() is invalid and its data converts to an empty QString.
    // The tests rely on that empty string.
    QString Cell(int row, int column) const { return model.index(row, column).data().toString(); }
    // Joins the text column of every row the filter shows, with one space between rows. A whole
    // filtered view can then be compared as one string.
    QString Texts() const
    {
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << Cell(row, TrafficModel::TextColumn);
        return texts.join(QLatin1Char(' '));
    }

    // Starts at 0, so the first recorded line reads 10,000.
    std::int64_t steady = 0;
    TrafficRing log;
    TrafficModel model;
};

TEST_F(TrafficModelTest, NewLinesAppearOnlyAtTheNextSync)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    log.TapSent("!RZSV5A\n", SentKind::Command);
    log.TapReceived("$RZSV1.14");
    log.TapQuiet(AddChecksum("$RZSV1.14"), BufferKind::Frame, true);
    // The three taps are recorded in the ring, but the model has not looked yet.
    EXPECT_EQ(model.rowCount(), 0);
    // The three lines are the sent command, the received chunk and the quiet-time frame. Under the
    // default filter the chunk is hidden, which leaves two rows.
    model.Sync();
    // The chunk is not shown by default.
    ASSERT_EQ(model.rowCount(), 2);
    // Both rows arrive in a single rowsInserted signal.
    EXPECT_EQ(inserted.count(), 1) << "one insertion for the batch";
    EXPECT_EQ(Cell(0, TrafficModel::DirectionColumn), QStringLiteral("→ РЗК"));
    EXPECT_EQ(Cell(0, TrafficModel::KindColumn), QStringLiteral("команда"));
    EXPECT_EQ(Cell(0, TrafficModel::LetterColumn), QStringLiteral("V"));
    // The trailing LF is shown as the two characters backslash and n, not as a line break.
    EXPECT_EQ(Cell(0, TrafficModel::TextColumn), QStringLiteral("!RZSV5A\\n"));
    // The first row has no row above it, so it has no interval.
    EXPECT_EQ(Cell(0, TrafficModel::IntervalColumn), QString());
    // The frame carries the checksum that AddChecksum computed, so its verdict is the correct one.
    EXPECT_EQ(Cell(1, TrafficModel::VerdictColumn), QStringLiteral("верна"));
    // The time since the row above, the hidden chunk between them not counted as a row.
    EXPECT_EQ(Cell(1, TrafficModel::IntervalColumn), QStringLiteral("+0.020"));
    model.Sync();
    // A Sync that finds no new lines emits no signal.
    EXPECT_EQ(inserted.count(), 1) << "nothing new, nothing inserted";
}

TEST_F(TrafficModelTest, LinesTheRingDropsLeaveTheTop)
{
    // Four lines in a five-line ring: nothing is dropped yet.
    for (int i = 0; i < 4; ++i)
        log.TapSent("!RZSc" + std::to_string(i), SentKind::Command);
    model.Sync();
    ASSERT_EQ(model.rowCount(), 4);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    for (int i = 4; i < 7; ++i)
        log.TapSent("!RZSc" + std::to_string(i), SentKind::Command);
    // Until the next Sync, a row whose line has gone shows nothing.
    EXPECT_EQ(Cell(0, TrafficModel::TextColumn), QString());
    // Both vanished rows go out in a single rowsRemoved signal.
    model.Sync();
    EXPECT_EQ(removed.count(), 1);
    // 4 rows − 2 dropped + 3 new = 5.
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(Texts(), QStringLiteral("!RZSc2 !RZSc3 !RZSc4 !RZSc5 !RZSc6"));
    EXPECT_EQ(log.Dropped(), 2u);
}

TEST_F(TrafficModelTest, TheFilterChoosesTheRowsAndTheLettersAreCollected)
{
    // LettersChanged fires only when a Sync brings a letter not seen before.
    QSignalSpy letters(&model, &TrafficModel::LettersChanged);
    log.TapSent("!RZSf", SentKind::Command);
    log.TapReceived("$RZSf");
    // The "XX" in place of a checksum makes this frame wrong.
    log.TapQuiet("$RZSfXX\n", BufferKind::Frame, false);
    log.TapSent("!RZSc", SentKind::Command);
    log.TapQuiet("$RZSc\n", BufferKind::Frame, false);
    // With chunks hidden, four rows show. Two of them carry the letter f and two carry c.
    model.Sync();
    // Both new letters come in one batch, so one signal is emitted.
    EXPECT_EQ(letters.count(), 1);
    EXPECT_TRUE(model.Letters().test('f'));
    EXPECT_TRUE(model.Letters().test('c'));
    EXPECT_FALSE(model.Letters().test('V'));
    EXPECT_EQ(Texts(), QStringLiteral("!RZSf $RZSfXX !RZSc $RZSc"));

    TrafficFilter filter;
    filter.letter = 'f';
    // The letter filter keeps only the command and the frame that share the letter f.
    model.SetFilter(filter);
    EXPECT_EQ(Texts(), QStringLiteral("!RZSf $RZSfXX"));
    filter.direction = TrafficFilter::Direction::Received;
    // A letter of 0 lifts the letter condition. Turning chunks on brings the received chunk
    // "$RZSf" back.
    filter.letter = 0;
    filter.chunks = true;
    model.SetFilter(filter);
    EXPECT_EQ(Texts(), QStringLiteral("$RZSf $RZSfXX $RZSc"));
    // New lines pass the same filter.
    log.TapSent("!RZSV", SentKind::Command);
    log.TapQuiet("$RZSV\n", BufferKind::Frame, false);
    model.Sync();
    EXPECT_EQ(Texts(), QStringLiteral("$RZSfXX $RZSc $RZSV")) << "the ring of five dropped two lines";
    // V is a new letter, so a second signal is emitted.
    EXPECT_EQ(letters.count(), 2);

    // Copies visible rows 0 and 2. Each copied row ends with a LF, hence two newlines.
    const QString copied = model.RowsText({0, 2});
    EXPECT_EQ(copied.count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(copied.startsWith(TimeText(log.At(log.First()).time))) << copied.toStdString();
    // The verdict, the letter and the text are separated by two spaces.
    EXPECT_TRUE(copied.contains(QStringLiteral("НЕВЕРНА  f  $RZSfXX\n"))) << copied.toStdString();
    EXPECT_TRUE(copied.endsWith(QStringLiteral("  V  $RZSV\n"))) << copied.toStdString();
}

TEST_F(TrafficModelTest, AfterTheRecordIsClearedTheRowsStartAgain)
{
    log.TapSent("!RZSf", SentKind::Command);
    model.Sync();
    log.Clear();
    model.Restart();
    EXPECT_EQ(model.rowCount(), 0);
    // The letters are collected afresh after Restart.
    EXPECT_FALSE(model.Letters().test('f'));
    log.TapSent("!RZSc", SentKind::Command);
    model.Sync();
    EXPECT_EQ(Texts(), QStringLiteral("!RZSc"));
}

TEST_F(TrafficModelTest, AWrongChecksumIsRed)
{
    // The wrong frame becomes row 0 and the correct one row 1.
    log.TapQuiet("$RZSfXX\n", BufferKind::Frame, false);
    log.TapQuiet(AddChecksum("$RZSV1.14"), BufferKind::Frame, true);
    model.Sync();
    const auto color = [&](int row) {
        return model.index(row, TrafficModel::TextColumn).data(Qt::ForegroundRole).value<QBrush>().color();
    };
    // The foreground brush of the wrong frame is pure red. The correct frame's brush is any other
    // color.
    EXPECT_EQ(color(0), QColor(255, 0, 0));
    EXPECT_NE(color(1), QColor(255, 0, 0));
}

}  // namespace
}  // namespace rzk::test
