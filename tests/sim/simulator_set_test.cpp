// Several simulated devices in one process, each on its own terminal: what is
// written to one stays there, and each link leads to its own device.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "protocol/frame.h"
#include "rzk-sim/simulator_set.h"

using namespace std::chrono_literals;
using rzk::sim::NumberedLink;
using rzk::sim::Options;
using rzk::sim::SimulatorSet;

namespace {

// The program's end of one line: a framed command out, the reply line back.
class Line {
public:
    explicit Line(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Line()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool IsOpen() const { return fd_ >= 0; }
    void Send(const std::string& command)
    {
        const std::string bytes = rzk::AddChecksum(command);
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    // The reply without its checksum and LF; empty on time-out.
    std::string ReadReply()
    {
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (buf_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char chunk[256];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0)
                buf_.append(chunk, static_cast<std::size_t>(n));
        }
        const std::size_t lf = buf_.find('\n');
        if (lf == std::string::npos || lf < 2)
            return {};
        std::string reply = buf_.substr(0, lf - 2);
        buf_.erase(0, lf + 1);
        return reply;
    }

private:
    int fd_;
    std::string buf_;
};

}  // namespace

TEST(SimulatorSet, TwoDevicesAtOnceKeepTheirOwnSettings)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("rzk-sim-set-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Options options;
    options.probeIntervalMs = 0;  // no probes among the replies
    options.link = (dir / "ttyRZK7").string();
    {
        SimulatorSet devices(2, options);
        devices.Start();
        ASSERT_EQ(devices.SlavePaths().size(), 2u);
        EXPECT_NE(devices[0].SlavePath(), devices[1].SlavePath());

        // Both lines open at once, each through its own link.
        Line first((dir / "ttyRZK7").string());
        Line second((dir / "ttyRZK8").string());
        ASSERT_TRUE(first.IsOpen() && second.IsOpen());
        first.Send("!RZSR1");
        second.Send("!RZSR2");
        EXPECT_EQ(first.ReadReply(), "$RZSR1");
        EXPECT_EQ(second.ReadReply(), "$RZSR2");
        first.Send("!RZSr");
        second.Send("!RZSr");
        EXPECT_EQ(first.ReadReply(), "$RZSr1");
        EXPECT_EQ(second.ReadReply(), "$RZSr2");
        EXPECT_EQ(devices[0].State().mode, '1');
        EXPECT_EQ(devices[1].State().mode, '2');
    }
    // Each device removed its own link.
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

TEST(SimulatorSet, LinksAreNumberedPerDevice)
{
    struct Case {
        std::string link;
        std::size_t index, count;
        std::string expected;
    };
    const Case cases[] = {
        {"/dev/ttyRZKSIM0", 0, 1, "/dev/ttyRZKSIM0"},  // one device: the link as given
        {"/dev/ttyRZKSIM0", 0, 3, "/dev/ttyRZKSIM0"},
        {"/dev/ttyRZKSIM0", 2, 3, "/dev/ttyRZKSIM2"},
        {"/tmp/ttyRZK9", 1, 2, "/tmp/ttyRZK10"},
        {"/tmp/ttyRZK", 1, 2, "/tmp/ttyRZK1"},                // no number: the index behind it
        {"/tmp/tty1234567890", 1, 2, "/tmp/tty12345678901"},  // too long to count
        {"", 1, 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberedLink(c.link, c.index, c.count), c.expected) << c.link << " " << c.index;
}
