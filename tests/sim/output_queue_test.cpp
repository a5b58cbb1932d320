// The simulator's output queue as plain logic: what is due goes out in order,
// and past its limit the oldest replies are dropped whole while the one on the
// line and the newest stay whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rzk-sim/output_queue.h"

using namespace std::chrono_literals;
using rzk::sim::OutputQueue;
using rzk::sim::Pacing;

namespace {

const OutputQueue::Clock::time_point kT0{std::chrono::seconds(1000)};

// Everything due at now, as the line would take it (at most max bytes).
std::string Take(OutputQueue& q, OutputQueue::Clock::time_point now, std::size_t max = 1 << 20)
{
    std::vector<iovec> spans;
    const std::size_t n = q.Gather(now, spans, max, 64);
    std::string out;
    for (const iovec& s : spans)
        out.append(static_cast<const char*>(s.iov_base), s.iov_len);
    EXPECT_EQ(out.size(), n);
    q.Consume(n);
    return out;
}

}  // namespace

TEST(OutputQueue, UnpacedBytesAreDueAtOnceInOrder)
{
    OutputQueue q(1000);
    q.Push("abc", {}, kT0);
    q.Push("de", {}, kT0);
    EXPECT_EQ(q.HeldBytes(), 5u);
    EXPECT_EQ(Take(q, kT0, 4), "abcd");
    EXPECT_EQ(q.HeldBytes(), 1u);
    EXPECT_EQ(Take(q, kT0), "e");
    EXPECT_TRUE(q.Empty());
    EXPECT_FALSE(q.NextDue());
}

TEST(OutputQueue, PacedBytesAreDueOneCharacterTimeApartWithGapsBetweenBursts)
{
    OutputQueue q(1000);
    Pacing pacing;
    pacing.byteTime = 1ms;
    pacing.splitBytes = 2;
    pacing.gap = 10ms;
    q.Push("abcd", pacing, kT0);  // due at +1, +2, +13, +14 ms
    EXPECT_EQ(q.NextDue(), kT0 + 1ms);
    EXPECT_EQ(Take(q, kT0), "");
    EXPECT_EQ(Take(q, kT0 + 2ms), "ab");
    EXPECT_EQ(q.NextDue(), kT0 + 13ms);
    EXPECT_EQ(Take(q, kT0 + 12ms), "");
    EXPECT_EQ(Take(q, kT0 + 13ms), "c");
    // The next piece follows the last byte of this one.
    q.Push("e", pacing, kT0 + 5ms);
    EXPECT_EQ(Take(q, kT0 + 14ms), "d");
    EXPECT_EQ(q.NextDue(), kT0 + 15ms);
    EXPECT_EQ(Take(q, kT0 + 15ms), "e");
}

TEST(OutputQueue, PastTheLimitTheOldestRepliesAreDroppedWhole)
{
    OutputQueue q(10);
    q.Push("1111", {}, kT0);
    q.Push("2222", {}, kT0);
    EXPECT_FALSE(q.TakeDropped().Any());
    q.Push("3333", {}, kT0);  // 12 bytes: the oldest goes
    EXPECT_EQ(q.Contents(), "22223333");
    q.Push("44", {}, kT0);
    q.Push("5555", {}, kT0);  // 14: "2222" goes
    EXPECT_EQ(q.Contents(), "3333445555");
    const auto d = q.TakeDropped();
    EXPECT_EQ(d.replies, 2u);
    EXPECT_EQ(d.bytes, 8u);
    EXPECT_FALSE(q.TakeDropped().Any());  // counted once
    EXPECT_LE(q.HeldBytes(), q.Limit());
}

TEST(OutputQueue, ThePieceOnTheLineAndTheNewestStayWhole)
{
    OutputQueue q(10);
    q.Push("aaaaaa", {}, kT0);
    EXPECT_EQ(Take(q, kT0, 2), "aa");  // "aaaa" of it still to go
    q.Push("bbbbbb", {}, kT0);         // 10 held
    q.Push("cccc", {}, kT0);           // 14: "bbbbbb" goes, not the rest of "aaaaaa"
    EXPECT_EQ(q.Contents(), "aaaacccc");
    // A newest piece larger than the limit is kept whole, alone behind the one on the line.
    q.Push("dddddddddddd", {}, kT0);
    EXPECT_EQ(q.Contents(), "aaaadddddddddddd");
    EXPECT_EQ(q.TakeDropped().replies, 2u);
    EXPECT_EQ(Take(q, kT0), "aaaadddddddddddd");
}

TEST(OutputQueue, ProbesCountInTheBytesOnly)
{
    OutputQueue q(4);
    q.Push("at+gmm\r\n", {}, kT0, OutputQueue::Kind::Probe);
    q.Push("$R\n", {}, kT0);
    const auto d = q.TakeDropped();
    EXPECT_EQ(d.replies, 0u);
    EXPECT_EQ(d.bytes, 8u);
    EXPECT_EQ(q.Contents(), "$R\n");
}

TEST(OutputQueue, StreamedTextIsNeverDropped)
{
    OutputQueue q(4);
    q.Push("streamed", {}, kT0, OutputQueue::Kind::Stream);
    q.Push("$A\n", {}, kT0);
    q.Push("$B\n", {}, kT0);  // "$A\n" goes, the stream stays
    EXPECT_EQ(q.Contents(), "streamed$B\n");
    EXPECT_EQ(q.TakeDropped().replies, 1u);
}

TEST(OutputQueue, DroppingManyCostsLittle)
{
    // 200,000 replies through a queue of 64 KiB that nobody reads: each push
    // costs the same whatever the queue holds.
    OutputQueue q(64 * 1024);
    const std::string reply = "$RZCU1L000000XX\n";
    for (int i = 0; i < 200000; ++i)
        q.Push(reply, {}, kT0);
    EXPECT_LE(q.HeldBytes(), q.Limit());
    EXPECT_EQ(q.Pieces(), q.Limit() / reply.size());
    EXPECT_EQ(q.TakeDropped().replies, 200000u - q.Pieces());
}
