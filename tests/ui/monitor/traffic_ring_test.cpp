// The link's traffic ring: what each tap call records and hands on to its
// follower, the reply letter of commands and frames, the ring's bounds (the
// link's own: 100,000 lines, 16 MB) and its count of dropped lines.
#include <gtest/gtest.h>

#include <vector>

#include "link/rzk_link.h"
#include "link/traffic_ring.h"
#include "protocol/clock.h"
#include "protocol/frame.h"

namespace rzk::test {
namespace {

TEST(TrafficLetter, CommandsAndRepliesShareTheirLetter)
{
    EXPECT_EQ(TrafficLetter("!RZSV5A\n"), 'V');
    EXPECT_EQ(TrafficLetter("$RZSV1.14\x00"
                            "7B"),
              'V');
    EXPECT_EQ(TrafficLetter("!RZCf<ftp>"), 'f');
    EXPECT_EQ(TrafficLetter("$RZCFN"), 'F');
    // The sensor unit's commands travel nested; its answers start "$~".
    EXPECT_EQ(TrafficLetter("!#MRN000u1A6\r"), '~');
    EXPECT_EQ(TrafficLetter("$~000u1..."), '~');
    // The handshake and short texts have none.
    EXPECT_EQ(TrafficLetter("DEDAV64\n"), 0);
    EXPECT_EQ(TrafficLetter("at+gmm"), 0);
    EXPECT_EQ(TrafficLetter("$DEDAV"), 0);
    EXPECT_EQ(TrafficLetter("$RZS"), 0);
    EXPECT_EQ(TrafficLetter(""), 0);
}

TEST(TrafficRing, EachTapCallIsOneLine)
{
    FixedClock clock{LocalTime{2026, 12, 12, 10, 20, 30, 456}};
    TrafficRing log;
    std::int64_t steady = 1000;
    log.SetSteadyClock([&] { return steady += 250; });

    log.TapQuiet("at+gmm\r\n", BufferKind::Probe, false);
    log.TapSent("DEDAV64\n", SentKind::ProbeAnswer);
    log.TapReceived("$DED");
    log.TapReceived("AV\r\n");
    log.TapQuiet("$DEDAV\r\n", BufferKind::Confirmation, false);
    log.TapSent("!RZSV5A\n", SentKind::Command);
    log.TapQuiet("noise" + AddChecksum("$RZSV1.14"), BufferKind::Frame, true);
    log.TapSent("!RZST59\n", SentKind::Poll);
    log.TapQuiet("$RZST12XX\n", BufferKind::Frame, false);
    log.TapQuiet("no frame", BufferKind::Nothing, false);  // kept in the buffer: no line

    ASSERT_EQ(log.Total(), 9u);
    ASSERT_EQ(log.Size(), 9u);
    EXPECT_EQ(log.Dropped(), 0u);

    const auto& probe = log.At(0);
    EXPECT_EQ(probe.direction, TrafficDirection::Received);
    EXPECT_EQ(probe.kind, TrafficKind::Probe);
    EXPECT_EQ(probe.verdict, FrameVerdict::None);
    EXPECT_EQ(probe.bytes, "at+gmm\r\n");
    EXPECT_EQ(probe.time.hour, 10);
    EXPECT_EQ(probe.time.millisecond, 456);
    EXPECT_EQ(probe.steadyUs, 1250);

    EXPECT_EQ(log.At(1).direction, TrafficDirection::Sent);
    EXPECT_EQ(log.At(1).kind, TrafficKind::ProbeAnswer);
    EXPECT_EQ(log.At(2).kind, TrafficKind::Chunk);
    EXPECT_EQ(log.At(2).bytes, "$DED");
    EXPECT_EQ(log.At(3).bytes, "AV\r\n");
    EXPECT_EQ(log.At(4).kind, TrafficKind::Confirmation);
    EXPECT_EQ(log.At(5).kind, TrafficKind::Command);
    EXPECT_EQ(log.At(5).letter, 'V');

    // A frame is recorded as the checksum test sees it: from its "$" up to the LF.
    const auto& frame = log.At(6);
    EXPECT_EQ(frame.kind, TrafficKind::Frame);
    EXPECT_EQ(frame.verdict, FrameVerdict::Ok);
    EXPECT_EQ(frame.letter, 'V');
    EXPECT_EQ(frame.bytes, "$RZSV1.143D");

    EXPECT_EQ(log.At(7).kind, TrafficKind::Poll);
    EXPECT_EQ(log.At(7).letter, 'T');
    EXPECT_EQ(log.At(8).verdict, FrameVerdict::Wrong);
    EXPECT_EQ(log.At(8).letter, 'T');
}

TEST(TrafficRing, TheFollowerIsToldOfEachLineOnceItIsRecorded)
{
    struct Follower : LinkTap {
        const TrafficRing* ring = nullptr;
        std::vector<std::uint64_t> seen;  // the ring's count at each call; 0 for the quiet timer's end
        void TapSent(std::string_view, SentKind) override { seen.push_back(ring->Total()); }
        void TapReceived(std::string_view) override { seen.push_back(ring->Total()); }
        void TapQuiet(std::string_view, BufferKind, bool) override { seen.push_back(ring->Total()); }
        void TapQuietDone() override { seen.push_back(0); }
    } follower;
    TrafficRing ring;
    follower.ring = &ring;
    ring.TapReceived("at+gmm\r\n");  // nobody follows yet
    ring.SetFollower(&follower);
    ring.TapSent("!RZSV5A\n", SentKind::Command);
    ring.TapReceived("$RZSV");
    ring.TapQuiet(AddChecksum("$RZSV1.14"), BufferKind::Frame, true);
    ring.TapQuietDone();
    ring.SetFollower(nullptr);
    ring.TapSent("!RZSr", SentKind::Command);
    EXPECT_EQ(ring.Total(), 5u);
    EXPECT_EQ(follower.seen, (std::vector<std::uint64_t>{2, 3, 4, 0}));
}

TEST(TrafficRing, TheRingKeepsTheLatestLinesAndCountsTheDropped)
{
    TrafficRing log(4);
    for (int i = 0; i < 10; ++i)
        log.TapSent("!RZSc" + std::to_string(i), SentKind::Command);
    EXPECT_EQ(log.Total(), 10u);
    EXPECT_EQ(log.Size(), 4u);
    EXPECT_EQ(log.Dropped(), 6u);
    EXPECT_EQ(log.First(), 6u);
    EXPECT_FALSE(log.Holds(5));
    EXPECT_TRUE(log.Holds(6));
    EXPECT_FALSE(log.Holds(10));
    for (std::uint64_t n = 6; n < 10; ++n)
        EXPECT_EQ(log.At(n).bytes, "!RZSc" + std::to_string(n));
    // Narrower bounds drop the oldest at once.
    log.SetBounds(4, 7);
    EXPECT_EQ(log.First(), 9u);
    EXPECT_EQ(log.Bytes(), 6u);
    log.SetBounds(1, 100);
    log.TapSent("!RZSc10", SentKind::Command);
    EXPECT_EQ(log.First(), 10u);
    EXPECT_EQ(log.Size(), 1u);

    log.Clear();
    EXPECT_EQ(log.Total(), 0u);
    EXPECT_EQ(log.Size(), 0u);
    EXPECT_EQ(log.Dropped(), 0u);
    log.TapReceived("x");
    EXPECT_EQ(log.At(0).bytes, "x");
}

TEST(TrafficRing, ManyLargeLinesStayUnderTheByteBoundAndTheNewestAreKept)
{
    TrafficRing log;
    EXPECT_EQ(log.ByteBound(), 16u * 1024 * 1024);
    // A fast adapter's chunks, 9,000 bytes each: every line keeps its first
    // 4 KB and counts the rest.
    const std::size_t chunkSize = 9'000;
    const int chunks = 5'000;  // 45 MB in all
    for (int i = 0; i < chunks; ++i)
        log.TapReceived(std::to_string(i) + std::string(chunkSize, 'x'));
    EXPECT_LE(log.Bytes(), log.ByteBound());
    EXPECT_EQ(log.Total(), std::uint64_t(chunks));
    EXPECT_EQ(log.Size(), log.ByteBound() / TrafficRing::kMaxLineBytes) << "the oldest went, as few as needed";
    std::size_t held = 0;
    for (std::uint64_t n = log.First(); n < log.Total(); ++n) {
        const TrafficLine& line = log.At(n);
        ASSERT_EQ(line.bytes.size(), TrafficRing::kMaxLineBytes) << n;
        ASSERT_EQ(line.cutBytes, std::to_string(n).size() + chunkSize - TrafficRing::kMaxLineBytes) << n;
        ASSERT_TRUE(line.bytes.starts_with(std::to_string(n) + "x")) << n;
        held += line.bytes.capacity();
    }
    EXPECT_LE(held, log.ByteBound() + log.Size() * 64) << "no line keeps a larger buffer than its text";

    // Small lines after the flood: the large ones make room, each with its
    // own small buffer, and the newest is the last line kept.
    for (int i = 0; i < 100'000; ++i)
        log.TapReceived("$RZSC02\n");
    log.TapSent("!RZSV5A\n", SentKind::Command);
    EXPECT_EQ(log.Size(), log.Capacity());
    EXPECT_EQ(log.At(log.Total() - 1).bytes, "!RZSV5A\n");
    EXPECT_EQ(log.At(log.Total() - 1).cutBytes, 0u);
    held = 0;
    for (std::uint64_t n = log.First(); n < log.Total(); ++n)
        held += log.At(n).bytes.capacity();
    EXPECT_LE(held, log.Size() * 16) << "the slots of the large lines were given back";
    EXPECT_EQ(log.Bytes(), 8u * log.Size());

    // A bound below a line's size: the line is cut to the bound. A large
    // line after small ones makes room for itself by as many as it needs.
    TrafficRing tight(100, 10);
    tight.TapReceived("$RZSC0203\r\n");
    EXPECT_EQ(tight.At(0).bytes, "$RZSC0203\r");
    EXPECT_EQ(tight.At(0).cutBytes, 1u);
    for (const char* small : {"$RZ", "SC", "02"})
        tight.TapReceived(small);
    EXPECT_EQ(tight.First(), 1u);
    EXPECT_EQ(tight.Bytes(), 7u);
    tight.TapReceived("0123456789ABC");
    EXPECT_EQ(tight.Size(), 1u);
    EXPECT_EQ(tight.At(4).bytes, "0123456789");
    EXPECT_EQ(tight.At(4).cutBytes, 3u);
    EXPECT_EQ(tight.Bytes(), 10u);
}

TEST(TrafficRing, TheLinksRingHoldsAHundredThousandLinesOrSixteenMegabytes)
{
    RzkLink link;
    TrafficRing& log = link.Traffic();
    EXPECT_EQ(log.Capacity(), 100'000u);
    EXPECT_EQ(log.ByteBound(), 16u * 1024 * 1024);
    for (int i = 0; i < 100'500; ++i)
        log.TapReceived("$RZSC02\n");
    EXPECT_EQ(log.Size(), 100'000u);
    EXPECT_EQ(log.Dropped(), 500u);
}

}  // namespace
}  // namespace rzk::test
