// A program that sends and does not read: the simulator keeps its output
// within its limit by dropping the oldest unread replies, keeps the newest
// whole, and says so once per episode with the count.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "protocol/frame.h"
#include "rzk-sim/simulator.h"

using namespace std::chrono_literals;
using rzk::sim::Options;
using rzk::sim::Simulator;
using Clock = std::chrono::steady_clock;

namespace {

// The allowed-commands write for number 1 with a list that numbers the
// command: its reply repeats the list, so every reply can be told apart.
std::string Tag(int i)
{
    char tag[16];
    std::snprintf(tag, sizeof tag, "L%06d", i);
    return tag;
}
std::string Command(int i)
{
    return rzk::AddChecksum("!RZCU1" + Tag(i));
}
std::string Reply(int i)
{
    return rzk::AddChecksum("$RZCU1" + Tag(i));
}

class UnreadOutputTest : public ::testing::Test {
protected:
    static constexpr std::size_t kLimit = 8 * 1024;

    void SetUp() override
    {
        Options options;
        options.probeIntervalMs = 0;
        options.maxUnreadBytes = kLimit;
        options.notice = [this](const std::string& text) {
            std::lock_guard lock(m_);
            notices_.push_back(text);
        };
        sim_ = std::make_unique<Simulator>(options);
        sim_->Start();
        fd_ = ::open(sim_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd_, 0);
        const auto end = Clock::now() + 3s;
        while (!sim_->Connected() && Clock::now() < end)
            std::this_thread::sleep_for(2ms);
        ASSERT_TRUE(sim_->Connected());
    }
    void TearDown() override
    {
        if (fd_ >= 0)
            ::close(fd_);
        sim_->Stop();
    }

    // Commands first..last, written without reading; returns once the
    // simulator has taken them all.
    void SendUnread(int first, int last)
    {
        const auto before = sim_->CommandsReceived();
        std::string all;
        for (int i = first; i <= last; ++i)
            all += Command(i);
        std::size_t done = 0;
        while (done < all.size()) {
            const ssize_t n = ::write(fd_, all.data() + done, all.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
        ASSERT_TRUE(sim_->WaitForCommandsReceived(before + static_cast<std::uint64_t>(last - first + 1), 20000ms));
    }

    // Reads until what was read ends with the reply to command `last` (or the time-out).
    std::string ReadUpTo(int last)
    {
        const std::string end = Reply(last);
        std::string got;
        const auto deadline = Clock::now() + 10s;
        while (Clock::now() < deadline &&
               !(got.size() >= end.size() && got.compare(got.size() - end.size(), end.size(), end) == 0)) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }

    std::vector<std::string> Notices()
    {
        std::lock_guard lock(m_);
        return notices_;
    }

    std::unique_ptr<Simulator> sim_;
    int fd_ = -1;
    std::mutex m_;
    std::vector<std::string> notices_;
};

// The numbers of the replies in what was read, each checked whole.
std::vector<int> ReplyNumbers(const std::string& text)
{
    std::vector<int> numbers;
    std::size_t start = 0, lf;
    while ((lf = text.find('\n', start)) != std::string::npos) {
        const std::string line = text.substr(start, lf - start);
        start = lf + 1;
        EXPECT_TRUE(rzk::VerifyFrame(line)) << "torn reply: " << line;
        EXPECT_EQ(line.rfind("$RZCU1L", 0), 0u) << line;
        numbers.push_back(std::atoi(line.substr(7, 6).c_str()));
    }
    EXPECT_EQ(start, text.size()) << "a reply without its end";
    return numbers;
}

}  // namespace

TEST_F(UnreadOutputTest, OutputStaysBoundedTheOldestAreDroppedAndTheNewestKeptWhole)
{
    constexpr int kCount = 5000;  // 80,000 bytes of replies, ten times the limit
    SendUnread(1, kCount);
    ASSERT_FALSE(HasFatalFailure());
    // Bounded while nobody reads: at most the limit waits in the simulator
    // (and what the terminal itself holds).
    std::this_thread::sleep_for(50ms);
    EXPECT_LE(sim_->HeldOutput(), kLimit);
    EXPECT_LE(sim_->MaxHeldOutput(), kLimit + Reply(1).size());
    EXPECT_TRUE(Notices().empty()) << "reported while the episode goes on";

    // The program reads at last: the oldest that the terminal took, then the
    // newest ones that the simulator kept, all whole and in order, the last
    // reply among them.
    const std::vector<int> got = ReplyNumbers(ReadUpTo(kCount));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), 1);
    EXPECT_EQ(got.back(), kCount);
    std::size_t gaps = 0;
    for (std::size_t i = 1; i < got.size(); ++i) {
        ASSERT_LT(got[i - 1], got[i]);
        gaps += got[i] != got[i - 1] + 1;
    }
    EXPECT_EQ(gaps, 1u) << "one stretch of the oldest unread replies dropped";
    const std::size_t dropped = kCount - got.size();
    EXPECT_GE(dropped, static_cast<std::size_t>(kCount) / 2);
    // The kept tail is what the limit holds.
    std::size_t tail = 0;
    while (tail < got.size() && got[got.size() - 1 - tail] == kCount - static_cast<int>(tail))
        ++tail;
    EXPECT_LE(tail * Reply(1).size(), kLimit + Reply(1).size());

    // One notice for the episode, with the count.
    ASSERT_TRUE([&] {
        for (auto end = Clock::now() + 2s; Clock::now() < end; std::this_thread::sleep_for(5ms))
            if (!Notices().empty())
                return true;
        return false;
    }());
    std::this_thread::sleep_for(50ms);
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    char expected[128];
    std::snprintf(expected, sizeof expected, "the oldest %zu (%zu bytes) were dropped", dropped,
                  dropped * Reply(1).size());
    EXPECT_NE(notices[0].find(expected), std::string::npos) << notices[0];
    EXPECT_EQ(notices[0].rfind("rzk-sim: ", 0), 0u) << notices[0];
    EXPECT_EQ(notices[0].back(), '\n');
    EXPECT_EQ(notices[0].find('\n'), notices[0].size() - 1) << "one line";

    // A program that reads as it goes drops nothing and hears nothing.
    for (int i = kCount + 1; i <= kCount + 50; ++i) {
        SendUnread(i, i);
        ASSERT_EQ(ReplyNumbers(ReadUpTo(i)), std::vector<int>{i});
    }
    EXPECT_EQ(Notices().size(), 1u);

    // A second episode, ended by the program closing the port: a second notice.
    SendUnread(kCount + 51, kCount + 2050);
    ::close(fd_);
    fd_ = -1;
    const auto end = Clock::now() + 3s;
    while (Notices().size() < 2 && Clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_NE(Notices()[1].find("were dropped"), std::string::npos) << Notices()[1];
}

TEST_F(UnreadOutputTest, EpisodeStillGoingOnIsReportedWhenTheSimulatorStops)
{
    SendUnread(1, 2000);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Notices().empty());
    sim_->Stop();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("were dropped"), std::string::npos) << Notices()[0];
}
