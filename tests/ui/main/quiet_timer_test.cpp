// The quiet timer: a reply that arrives in bursts less than 150 ms apart is
// one reply, because every burst starts the 150 ms anew; a gap of 150 ms or
// more ends it. The test hands the bursts to BComPort1RxChar itself, at the
// times it chooses, with the event loop idle in between; before a burst the
// timer is let fire only if it has run out, as it would have on a live line.
// So a late wake-up of this machine can only make a gap longer, never let the
// timer fire early, and an attempt whose gap was overslept past the quiet
// interval is repeated instead of being counted.
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

#include "link/rzk_link.h"
#include "link_probe.h"
#include "serial/bcport.h"
#include "ui/controls/alerts.h"
#include "ui/main/device_end.h"

namespace rzk::test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kQuietMs = 150;

struct Outcome {
    int replies = 0;     // frames that passed their checksum
    int mismatches = 0;  // "Несовпадение контрольной суммы"
};

// One reply in three bursts, `gapMs` apart. Empty when the machine overslept
// a gap shorter than the quiet interval so far that it no longer was.
std::optional<Outcome> ReplyInBursts(int gapMs)
{
    DeviceEnd device;
    RzkLink link;
    Outcome outcome;
    QObject::connect(&link, &RzkLink::ReplyReceived, [&](const std::string&) { ++outcome.replies; });
    QObject::connect(&link, &RzkLink::LogLine, [&](const QString& text, LogKind) {
        if (text == QStringLiteral("Несовпадение контрольной суммы"))
            ++outcome.mismatches;
    });
    TBComPort& port = *LinkProbe::BComPort1(link);
    port.SetPort(device.Path());
    port.OnRxChar = nullptr;  // the bursts are handed over by the test
    port.Open();

    const std::string frame = AddChecksum("$RZSVRZK65 v2.1");
    const std::string bursts[] = {frame.substr(0, 5), frame.substr(5, 7), frame.substr(12)};
    device.Write(frame);
    for (int i = 0; i < 2000 && port.BytesWaiting() < static_cast<int>(frame.size()); ++i)
        std::this_thread::sleep_for(milliseconds(1));
    EXPECT_EQ(port.BytesWaiting(), static_cast<int>(frame.size()));

    Clock::time_point before, after;  // around the last burst's handling
    for (size_t i = 0; i < std::size(bursts); ++i) {
        if (i > 0) {
            if (gapMs < kQuietMs) {
                // The timer started after `before`: it has not run out while
                // less than the quiet interval has passed since.
                std::this_thread::sleep_until(before + milliseconds(gapMs));
                if (Clock::now() - before >= milliseconds(kQuietMs - 2))
                    return std::nullopt;
            } else {
                std::this_thread::sleep_until(after + milliseconds(gapMs));
            }
            if (LinkProbe::Timer1(link)->isActive() && LinkProbe::Timer1(link)->remainingTime() == 0) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !LinkProbe::Timer1(link)->isActive(); }, 2000));
            }
        }
        before = Clock::now();
        LinkProbe::BComPort1RxChar(link, &port, static_cast<int>(bursts[i].size()));
        after = Clock::now();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !LinkProbe::Timer1(link)->isActive(); }, 2000));
    port.Close();
    return outcome;
}

TEST(QuietTimer, BurstsLessThanTheQuietIntervalApartAreOneReply)
{
    AlertRecorder alerts;
    struct Row {
        int gapMs;
        int replies, mismatches;
    };
    const Row rows[] = {
        {100, 1, 0}, {145, 1, 0}, {155, 0, 1},  // the first burst is dispatched alone and fails its checksum
    };
    for (const Row& r : rows) {
        std::optional<Outcome> outcome;
        for (int attempt = 0; attempt < 20 && !outcome; ++attempt)
            outcome = ReplyInBursts(r.gapMs);
        ASSERT_TRUE(outcome) << "every attempt overslept a " << r.gapMs << " ms gap";
        EXPECT_EQ(outcome->replies, r.replies) << r.gapMs << " ms apart";
        EXPECT_EQ(outcome->mismatches, r.mismatches) << r.gapMs << " ms apart";
    }
    EXPECT_TRUE(alerts.All().isEmpty());
}

}  // namespace
}  // namespace rzk::test
