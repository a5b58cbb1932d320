// The simulator's faults for the program-level tests: a stream of text as fast
// as the program reads, followed straight by a reply, and a device that goes
// away in the middle of a reply and comes back on a new terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "protocol/frame.h"
#include "rzk-sim/simulator.h"

using namespace std::chrono_literals;
using rzk::sim::Options;
using rzk::sim::Simulator;
using Clock = std::chrono::steady_clock;

namespace {

int OpenSlave(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 3000ms)
{
    for (const auto end = Clock::now() + timeout; !done(); std::this_thread::sleep_for(2ms))
        if (Clock::now() > end)
            return false;
    return true;
}

// Reads until `count` bytes have come, the other side has hung up, or nothing
// came for the time; hungUp tells which.
std::string ReadSome(int fd, std::size_t count, bool& hungUp, std::chrono::milliseconds quiet = 2000ms)
{
    std::string got;
    hungUp = false;
    char buf[8192];
    while (got.size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno == EIO) {
            hungUp = true;
            break;
        }
    }
    return got;
}

}  // namespace

TEST(SimulatorFaults, StreamGoesAsFastAsTheProgramReadsThenItsAfter)
{
    Options options;
    options.probeIntervalMs = 0;
    options.maxUnreadBytes = 4096;  // a stream is never held beyond one stretch, whatever the limit
    Simulator sim(options);
    sim.Start();
    const int fd = OpenSlave(sim.SlavePath());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitUntil([&] { return sim.Connected(); }));

    const std::string pattern = "0123456789abcdefghij\r\n";  // 22 bytes
    const std::uint64_t total = 5'000'003;                   // not a whole number of patterns
    const std::string after = rzk::AddChecksum("$RZSr1");
    sim.Stream(pattern, total, after);
    bool hungUp = false;
    const std::string got = ReadSome(fd, total + after.size(), hungUp);
    ASSERT_EQ(got.size(), total + after.size());
    for (std::size_t i = 0; i < total; i += 4099)
        ASSERT_EQ(got[i], pattern[i % pattern.size()]) << i;
    EXPECT_EQ(got.substr(total - 3, 3), pattern.substr(total % pattern.size() - 3, 3));
    EXPECT_EQ(got.substr(total), after);
    EXPECT_EQ(sim.StreamLeft(), 0u);
    EXPECT_LE(sim.MaxHeldOutput(), 64u * 1024 + after.size());

    // A reply to a command goes out as before.
    const std::string command = rzk::AddChecksum("!RZSr");
    ASSERT_EQ(::write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    EXPECT_EQ(ReadSome(fd, 9, hungUp), rzk::AddChecksum("$RZSr0"));
    ::close(fd);
    sim.Stop();
}

TEST(SimulatorFaults, VanishesInTheMiddleOfAReplyAndComesBackBehindTheSameLink)
{
    const std::string link =
        (std::filesystem::temp_directory_path() / ("rzk-sim-vanish-" + std::to_string(::getpid()))).string();
    Options options;
    options.probeIntervalMs = 0;
    options.link = link;
    Simulator sim(options);
    sim.Start();
    int fd = OpenSlave(link);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitUntil([&] { return sim.Connected(); }));

    sim.VanishOn("!RZSV", 7);
    const std::string command = rzk::AddChecksum("!RZSV");
    ASSERT_EQ(::write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    bool hungUp = false;
    // The beginning of the reply, then the hang-up.
    EXPECT_EQ(ReadSome(fd, 100, hungUp), "$RZSVRZ");
    EXPECT_TRUE(hungUp);
    EXPECT_TRUE(sim.Vanished());
    EXPECT_FALSE(sim.Connected());
    // The device stored nothing more and took no command after the one it went with.
    EXPECT_EQ(sim.CommandsReceived(), 1u);
    ::close(fd);

    // Back: a new terminal behind the same link, answering whole replies.
    sim.Start();
    EXPECT_FALSE(sim.Vanished());
    EXPECT_NE(sim.SlavePath(), std::string());
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.SlavePath());
    fd = OpenSlave(link);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WaitUntil([&] { return sim.Connected(); }));
    ASSERT_EQ(::write(fd, command.data(), command.size()), static_cast<ssize_t>(command.size()));
    const std::string reply = ReadSome(fd, 26, hungUp);
    EXPECT_EQ(reply.size(), 26u);
    EXPECT_EQ(reply.rfind("$RZSVRZK65", 0), 0u) << reply;
    EXPECT_FALSE(hungUp);
    ::close(fd);
    sim.Stop();
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}
