// 100 MB of text without any frame marker, then a valid reply straight behind
// it: the receive buffer stays within its cap, the process's memory does not
// follow the flood, and the reply is dispatched.
#include "e2e/process_watch.h"
#include "e2e/program_fixture.h"
#include "link/traffic_ring.h"
#include "protocol/frame.h"
#include "protocol/receive.h"

namespace rzk::e2e {
namespace {

constexpr std::uint64_t kFloodBytes = 100ull * 1000 * 1000;
// Resident memory may grow by this much at most while the flood passes
// (a tenth of it; what the program keeps of it is a few tens of KiB), beyond
// what the link's traffic ring keeps of it (16 MB of text at most).
constexpr long kGrowthKiB = 10 * 1024;

TEST_F(ProgramTest, HundredMegabytesWithoutFrameMarkersThenAValidReply)
{
    Connect(LinkPath());
    ASSERT_FALSE(HasFatalFailure());

    // Text as a confused device or a modem might send: lines of letters and
    // digits, Windows-1251 letters among them, no "$" and no probe.
    std::string noise;
    for (int i = 0; noise.size() < 1000; ++i)
        noise += "line " + std::to_string(i) + " \xCE\xF8\xE8\xE1\xEA\xE0 noise ~RZ RZSV 0123456789 ABCDEF\r\n";
    ASSERT_EQ(noise.find('$'), std::string::npos);
    ASSERT_EQ(noise.find("at+gmm"), std::string::npos);

    // The reply: the telephone numbers, other than those shown.
    sim::Device device;
    device.State() = sim_->State();
    device.State().phones = {"8916555443310", "8916666554401", "89167776655", "89168887766", "00000000000"};
    bool handshake = false;
    const auto reply = device.HandleLine(AddChecksum("!RZSf").substr(0, 7), {}, handshake);
    ASSERT_TRUE(reply);
    const std::string wire = AddChecksum(reply->text);

    std::vector<std::string> replies;
    const auto watch = QObject::connect(&form_->Link(), &RzkLink::ReplyReceived, &form_->Link(),
                                        [&](const std::string& frame) { replies.push_back(frame); });
    const long rss0 = ResidentKiB();
    long rssMax = rss0;
    std::size_t bufferMax = 0;
    const auto sample = [&] {
        bufferMax = std::max(bufferMax, form_->Link().ReceiveBuffer().size());
        rssMax = std::max(rssMax, ResidentKiB());
    };
    const auto t0 = std::chrono::steady_clock::now();
    sim_->Stream(noise, kFloodBytes, wire);
    const bool dispatched = RunEventLoopUntil(
        [&] { return Edit("sMaskEdit3")->Text() == QStringLiteral("9165554433"); }, 240000, sample, 20);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("[ figures  ] %.0f MB in %.1f s (%.1f MB/s); receive buffer at most %zu bytes; resident memory "
                "%ld KiB before, at most %ld KiB (+%ld)\n",
                static_cast<double>(kFloodBytes) / 1e6, seconds, static_cast<double>(kFloodBytes) / 1e6 / seconds,
                bufferMax, rss0, rssMax, rssMax - rss0);

    ASSERT_TRUE(dispatched) << sim_->StreamLeft() << " bytes still to stream; " << LogText();
    EXPECT_EQ(sim_->StreamLeft(), 0u);
    EXPECT_LE(bufferMax, kReceiveBufferCap);
    const TrafficRing& ring = form_->Link().Traffic();
    EXPECT_LE(ring.Bytes(), TrafficRing::kDefaultByteBound);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Under AddressSanitizer freed memory waits in its quarantine (up to
    // 256 MB), and ThreadSanitizer keeps a shadow of every byte the traffic
    // ring holds, so resident memory says nothing there; the bounds of the
    // buffer and the ring do.
    const long ringKiB = static_cast<long>((ring.Bytes() + ring.Size() * sizeof(TrafficLine)) / 1024);
    EXPECT_LE(rssMax - rss0, kGrowthKiB + ringKiB) << "the ring keeps " << ringKiB << " KiB";
#endif
    // The device's whole output went through the program: nothing held back in the simulator.
    EXPECT_LE(sim_->MaxHeldOutput(), 2 * 64 * 1024u);
    // Dispatched as the reply it is, checksum and all; every number shown.
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.front(), reply->text + HexByte(Checksum(reply->text)));
    EXPECT_EQ(Edit("sMaskEdit4")->Text(), QStringLiteral("9166665544"));
    EXPECT_EQ(Edit("sMaskEdit6")->Text(), QStringLiteral("9168887766"));
    EXPECT_FALSE(HasLogLine(QStringLiteral("Несовпадение контрольной суммы"), kRed)) << LogText();
    EXPECT_TRUE(alerts_.All().isEmpty()) << alerts_.Last().toStdString();
    EXPECT_TRUE(form_->Link().IsOpen());
    QObject::disconnect(watch);
}

}  // namespace
}  // namespace rzk::e2e
