#include "protocol/receive.h"

#include <gtest/gtest.h>

#include "protocol/frame.h"

namespace rzk {
namespace {

TEST(ClassifyBuffer, FirstMatchingTestWins)
{
    struct Case {
        std::string buffer;
        BufferKind kind;
    };
    const Case cases[] = {
        {"at+gmm\r\n", BufferKind::Probe},
        // The probe wins over a confirmation in the same buffer.
        {"$DEDAV\nat+gmm\r", BufferKind::Probe},
        {"noise$DEDAV\n", BufferKind::Confirmation},
        // The confirmation wins over a frame marker.
        {"$RZSV12\n$DEDAV", BufferKind::Confirmation},
        {"$RZSc00xx\n", BufferKind::Frame},
        {"junk$~N1F\n", BufferKind::Frame},
        {"", BufferKind::Nothing},
        {"AT+GMM", BufferKind::Nothing},  // case matters
        {"$DEDA", BufferKind::Nothing},   // a partial confirmation waits for the rest
        {"$R", BufferKind::Nothing},
        {"RZSV", BufferKind::Nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyBuffer(c.buffer), c.kind) << c.buffer;
}

TEST(InitialRequest, FollowsTheCounter)
{
    EXPECT_EQ(InitialRequest(0), "!RZSV");
    EXPECT_EQ(InitialRequest(1), "!RZSr");
    EXPECT_EQ(InitialRequest(2), "!RZSf");
    EXPECT_EQ(InitialRequest(3), "!RZSc");
    EXPECT_EQ(InitialRequest(4), "!RZSc");
    EXPECT_EQ(InitialRequest(1000), "!RZSc");
    EXPECT_EQ(InitialRequest(-1), "!RZSV");
}

TEST(Framing, WorkedExamples)
{
    // "DEDAV" sums to 0x164 (68+69+68+65+86 = 356): eight bytes on the wire.
    const std::string probeAnswer = AddChecksum(kProbeAnswer);
    EXPECT_EQ(probeAnswer, "DEDAV64\n");
    EXPECT_EQ(probeAnswer.size(), 8u);
    // The nested sensor-unit command: inner checksum 46 and CR, outer DE and LF.
    EXPECT_EQ(NestSensorCommand("#MRN000u1"), "!#MRN000u146\r");
    EXPECT_EQ(AddChecksum(NestSensorCommand("#MRN000u1")), "!#MRN000u146\rDE\n");
}

TEST(Framing, ChecksumIsUnsignedAndAlwaysTwoDigits)
{
    // Windows-1251 Cyrillic bytes count as 128..255, never negative.
    EXPECT_EQ(Checksum("\xC0"), 0xC0);
    EXPECT_EQ(Checksum("\xFF\x02"), 0x01);
    EXPECT_EQ(AddChecksum("\xFF\x01"), std::string("\xFF\x01") + "00\n");
    EXPECT_EQ(HexByte(0x0A), "0A");
    // A sum above 255 keeps the low eight bits only.
    EXPECT_EQ(AddChecksum("!RZSV"), "!RZSV" + HexByte(static_cast<std::uint8_t>(33 + 82 + 90 + 83 + 86)) + "\n");
}

TEST(VerifiedFrame, AcceptsOnlyAnExactUppercaseChecksum)
{
    const std::string good = AddChecksum("$RZSc0250122");  // ends in LF
    const std::string frame = good.substr(0, good.size() - 1);
    EXPECT_EQ(VerifiedFrame(good), frame);
    // Text in front of the "$" (an old tail) does not disturb the frame.
    EXPECT_EQ(VerifiedFrame("old tail\r" + good), frame);

    const std::string body = "$RZSr1";  // sum 0x1C6 -> "C6"
    ASSERT_EQ(HexByte(Checksum(body)), "C6");
    EXPECT_FALSE(VerifiedFrame(body + "c6\n"));
    EXPECT_TRUE(VerifiedFrame(body + "C6\n"));
    EXPECT_FALSE(VerifiedFrame(body + "C7\n"));
    // Two complete frames in one buffer are joined and fail.
    EXPECT_FALSE(VerifiedFrame(body + "C6\n" + body + "C6\n"));
    // A frame cut short by a quiet gap fails as well.
    EXPECT_FALSE(VerifiedFrame("$RZSr"));
    EXPECT_FALSE(VerifiedFrame(""));
}

TEST(AppendToBuffer, SmallChunksAreKeptWhole)
{
    std::string buffer;
    AppendToBuffer(buffer, "at+");
    AppendToBuffer(buffer, "gmm");
    EXPECT_EQ(buffer, "at+gmm");
}

TEST(AppendToBuffer, NoiseWithoutMarkersStaysBoundedAndAFollowingFrameStillVerifies)
{
    std::string buffer;
    const std::string noise(1000, 'x');
    for (int i = 0; i < 1000; ++i) {  // about a megabyte of noise
        AppendToBuffer(buffer, noise);
        ASSERT_LE(buffer.size(), kReceiveBufferCap);
    }
    EXPECT_EQ(ClassifyBuffer(buffer), BufferKind::Nothing);

    const std::string frame = "$RZSr1C6";
    AppendToBuffer(buffer, frame + "\n");
    ASSERT_EQ(ClassifyBuffer(buffer), BufferKind::Frame);
    EXPECT_EQ(VerifiedFrame(buffer), frame);
}

TEST(AppendToBuffer, ACutKeepsTheRecentTailAndAFrameBeingReceived)
{
    // A "$" just before the 16 KiB tail: the cut moves back to it.
    std::string buffer(kReceiveBufferCap - 20 * 1024, 'x');
    buffer += "$RZSf<ftp>";
    buffer += std::string(20 * 1024 - 10, 'y');
    ASSERT_EQ(buffer.size(), kReceiveBufferCap);
    AppendToBuffer(buffer, "zz");
    EXPECT_EQ(buffer.substr(0, 10), "$RZSf<ftp>");
    EXPECT_EQ(buffer.substr(buffer.size() - 2), "zz");
    EXPECT_LE(buffer.size(), kReceiveBufferFrameReach);

    // A "$" far back is not kept: only the tail is.
    std::string far = "$RZ" + std::string(kReceiveBufferCap, 'x');
    AppendToBuffer(far, "end");
    EXPECT_EQ(far.size(), kReceiveBufferTail);
    EXPECT_EQ(far.substr(far.size() - 3), "end");
    EXPECT_EQ(far.find('$'), std::string::npos);

    // A "$" inside the tail does not pull the cut back to an older one.
    std::string two = std::string(kReceiveBufferCap - 30 * 1024, 'x') + "$old" + std::string(30 * 1024, 'x');
    AppendToBuffer(two, "$RZSr1C6\n");
    EXPECT_EQ(two.size(), kReceiveBufferTail);
    EXPECT_EQ(VerifiedFrame(two), "$RZSr1C6");
}

}  // namespace
}  // namespace rzk
