// The simulator driven through the slave side of its pseudo-terminal with
// plain POSIX reads and writes, as the program's port would see it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "protocol/bytes.h"
#include "protocol/drainage_block.h"
#include "protocol/frame.h"
#include "protocol/options_block.h"
#include "protocol/water_block.h"
#include "rzk-sim/simulator.h"

using namespace std::chrono_literals;
using rzk::AddChecksum;
using rzk::sim::Options;
using rzk::sim::Simulator;
using Clock = std::chrono::steady_clock;

namespace {

template <typename Pred> bool WaitUntil(Pred pred, std::chrono::milliseconds timeout = 3000ms)
{
    const auto end = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The program's end of the line.
class Port {
public:
    explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Port() { Close(); }
    bool IsOpen() const { return fd_ >= 0; }
    void Close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    void Write(const std::string& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void Send(const std::string& command) { Write(AddChecksum(command)); }

    // Whatever arrives within the time (at least one read attempt).
    std::string ReadFor(std::chrono::milliseconds time)
    {
        const auto end = Clock::now() + time;
        do {
            Fill(end);
        } while (Clock::now() < end);
        return Take(buf_.size());
    }
    // Bytes up to and including the next LF; empty on time-out.
    std::string ReadLine(std::chrono::milliseconds timeout = 2000ms)
    {
        const auto end = Clock::now() + timeout;
        while (buf_.find('\n') == std::string::npos)
            if (!Fill(end))
                return {};
        return Take(buf_.find('\n') + 1);
    }
    // At least count bytes (fewer on time-out).
    std::string ReadBytes(std::size_t count, std::chrono::milliseconds timeout = 2000ms)
    {
        const auto end = Clock::now() + timeout;
        while (buf_.size() < count)
            if (!Fill(end))
                break;
        return Take(std::min(count, buf_.size()));
    }
    // A command and the frame text of its reply (LF removed).
    std::string Exchange(const std::string& command)
    {
        Send(command);
        std::string line = ReadLine();
        if (!line.empty())
            line.pop_back();
        return line;
    }

private:
    bool Fill(Clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left))) <= 0)
            return false;
        char buf[512];
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0)
            return false;
        buf_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    std::string Take(std::size_t n)
    {
        std::string out = buf_.substr(0, n);
        buf_.erase(0, n);
        return out;
    }
    int fd_;
    std::string buf_;
};

// Body of a frame text without its two checksum characters, after checking them.
std::string Body(const std::string& frame)
{
    EXPECT_TRUE(rzk::VerifyFrame(frame)) << frame;
    return frame.size() >= 2 ? frame.substr(0, frame.size() - 2) : frame;
}

class SimulatorTest : public ::testing::Test {
protected:
    void Open(Options options = {})
    {
        options.probeIntervalMs = 0;  // no probes in the middle of replies
        sim = std::make_unique<Simulator>(options);
        sim->Start();
        port = std::make_unique<Port>(sim->SlavePath());
        ASSERT_TRUE(port->IsOpen());
        ASSERT_TRUE(WaitUntil([&] { return sim->Connected(); }));
    }
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<Port> port;
};

}  // namespace

TEST(SimulatorHandshake, ProbesUntilDedavThenConfirmsAndProbesAgainAfterReopen)
{
    Options options;
    options.probeIntervalMs = 40;
    Simulator sim(options);
    sim.Start();
    for (int round = 1; round <= 2; ++round) {
        Port port(sim.SlavePath());
        ASSERT_TRUE(port.IsOpen());
        EXPECT_EQ(port.ReadLine(), "at+gmm\r\n");
        EXPECT_EQ(port.ReadLine(), "at+gmm\r\n");  // repeated while unanswered
        port.Send("DEDAV");
        std::string line;
        do
            line = port.ReadLine();
        while (line == "at+gmm\r\n");
        EXPECT_EQ(line, "$DEDAV\r\n");
        EXPECT_EQ(sim.Handshakes(), round);
        // Answered: no more probes.
        EXPECT_EQ(port.ReadFor(200ms), "");
        port.Close();
        ASSERT_TRUE(WaitUntil([&] { return sim.HangUps() == round && !sim.Connected(); }));
    }
    sim.Stop();
}

TEST_F(SimulatorTest, ProbeOnRequestAndRawLine)
{
    Open();
    EXPECT_EQ(port->ReadFor(100ms), "");  // interval 0: only on request
    sim->SendProbe();
    EXPECT_EQ(port->ReadLine(), "at+gmm\r\n");
    // The line is raw: what the simulator sends is not echoed back to it as a command.
    EXPECT_EQ(port->ReadFor(100ms), "");
    EXPECT_TRUE(sim->CommandLog().empty());
}

TEST_F(SimulatorTest, ReplyUnreadAtCloseIsNotLeftForTheNextOpen)
{
    Open();
    port->Send("!RZSV");
    ASSERT_TRUE(sim->WaitForCommands(1, 2000ms));
    std::this_thread::sleep_for(50ms);  // the reply sits unread in the terminal
    port->Close();
    ASSERT_TRUE(WaitUntil([&] { return sim->HangUps() == 1; }));
    Port again(sim->SlavePath());
    ASSERT_TRUE(WaitUntil([&] { return sim->Connected(); }));
    EXPECT_EQ(again.ReadFor(200ms), "");
    EXPECT_EQ(Body(again.Exchange("!RZSr")), "$RZSr0");
}

TEST_F(SimulatorTest, ReplyLayoutsOfReadCommands)
{
    Open();
    struct Case {
        std::string command;
        std::string reply;  // without checksum
    };
    const Case cases[] = {
        {"!RZSV", std::string("$RZSV") + rzk::sim::Device::kVersion + '\0'},
        {"!RZSr", "$RZSr0"},
        {"!RZSf", "$RZSf8912345678910\r8998765432101\r89031234567\r00000000000\r00000000000\r"},
        {"!RZSc", "$RZSc020012250002"},
        {"!RZCr", "$RZCr0100"},
        {"!RZCR1011", "$RZCR1011"},
        {"!RZCr", "$RZCr1011"},
        {"!RZCR101", "$RZCZ"},
        {"!RZCf<water>",
         "$RZCf<water><type>bsn\r<mode>single\r<strag>3\r<sms>1,2\r<levels>50;00;100;400;00;450\r<rot>0\r</water>"},
        {"!" + std::string("#MRN000u1") + rzk::HexByte(rzk::Checksum("#MRN000u1")) + "\r",
         "$~000u1208010.0000.0009.0001.0"},
        {rzk::NestSensorCommand("#MRN000u9"), "$~000u900000000"},
        {rzk::NestSensorCommand("#MRN000d2"), "$~000d201.000"},
        {"!RZSR1", "$RZSR1"},
        {"!RZSr", "$RZSr1"},
        {"!RZCW11", "$RZCW11Y"},
        // Wrong command checksum, unknown commands, malformed arguments.
        {"!RZSV\x01", "$RZSZ"},
        {"!RZSX", "$RZSZ"},
        {"!RZCX", "$RZCZ"},
        {"hello", "$RZSZ"},
        {"!RZSR", "$RZSZ"},
        {"!RZCf<nothing>", "$RZCZ"},
        {rzk::NestSensorCommand("#MRN001u1"), "$~N"},
        {rzk::NestSensorCommand("#MRN000x1"), "$~Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Body(port->Exchange(c.command)), c.reply) << c.command;

    // A command whose checksum is wrong is answered "K"; the line is logged as received.
    port->Write("!RZSV00\n");
    EXPECT_EQ(Body(port->ReadLine().substr(0, 7)), "$RZSK");
    // So is a nested sensor command whose inner checksum is wrong.
    EXPECT_EQ(Body(port->Exchange("!#MRN000u100\r")), "$RZSK");
    ASSERT_FALSE(sim->CommandLog().empty());
    EXPECT_EQ(sim->CommandLog().front(), AddChecksum("!RZSV"));
    EXPECT_EQ(sim->CommandLog()[sim->CommandLog().size() - 2], "!RZSV00\n");
}

TEST_F(SimulatorTest, StatusReplyCarriesTheDeviceClock)
{
    Options options;
    options.clockOffsetMinutes = -125;
    std::atomic<std::time_t> host{1700000000};  // fixed host clock, read by the worker
    options.hostClock = [&] { return host.load(); };
    Open(options);
    auto hhmm = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        return std::string(buf);
    };
    const std::string t = Body(port->Exchange("!RZST"));
    EXPECT_EQ(t.substr(0, 7), "$RZST00");  // guard and power
    EXPECT_EQ(t.substr(7, 6), hhmm(host - 125 * 60));
    // Sensor-unit line "5000": analog fields from position 6, discrete inputs from 62.
    const auto sensor = t.find("\r5000");
    ASSERT_NE(sensor, std::string::npos);
    const std::string line = t.substr(sensor + 1, t.find('\r', sensor + 1) - sensor - 1);
    EXPECT_EQ(line.size(), 77u);
    EXPECT_EQ(line.substr(5, 7), "N005.25");
    EXPECT_EQ(line.substr(61, 10), "0010001010");
    EXPECT_NE(t.find("\rD"), std::string::npos);
    // Class "C" asks the same and gets a "C" reply.
    EXPECT_EQ(Body(port->Exchange("!RZCT")).substr(0, 5), "$RZCT");

    sim->SetClockOffsetMinutes(3);
    EXPECT_EQ(Body(port->Exchange("!RZST")).substr(7, 6), hhmm(host + 180));

    // "D" sets date and time, "t" the time; the device clock then runs from there.
    EXPECT_EQ(Body(port->Exchange("!RZCD250307090503")), "$RZCD");
    EXPECT_EQ(Body(port->Exchange("!RZST")).substr(7, 6), "090503");
    host += 60;
    const std::string after = Body(port->Exchange("!RZST"));
    EXPECT_EQ(after.substr(7, 6), "090603");
    EXPECT_NE(after.find("\rD250307,"), std::string::npos);
    EXPECT_EQ(Body(port->Exchange("!RZSt235900")), "$RZSt");
    EXPECT_EQ(Body(port->Exchange("!RZST")).substr(7, 6), "235900");
    EXPECT_TRUE(sim->State().clockSet);
    // Impossible clock texts are refused and change nothing.
    EXPECT_EQ(Body(port->Exchange("!RZCD251307090503")), "$RZCZ");
    EXPECT_EQ(Body(port->Exchange("!RZSt2460")), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange("!RZST")).substr(7, 6), "235900");
}

TEST_F(SimulatorTest, NumbersAndTableAreStoredAndReadBack)
{
    Open();
    const std::string lines[] = {"8916123456710", "0000000000000", "89031112233", "00000000000", "84951234567"};
    for (int slot = 1; slot <= 5; ++slot) {
        const std::string cmd = "!RZSF" + std::to_string(slot) + lines[slot - 1];
        EXPECT_EQ(Body(port->Exchange(cmd)), "$RZSF" + std::to_string(slot) + lines[slot - 1]);
    }
    EXPECT_EQ(Body(port->Exchange("!RZSf")),
              "$RZSf" + lines[0] + "\r" + lines[1] + "\r" + lines[2] + "\r" + lines[3] + "\r" + lines[4] + "\r");
    EXPECT_EQ(sim->State().phones[4], lines[4]);
    // A number line of the wrong length or with rights on number 3 is refused.
    EXPECT_EQ(Body(port->Exchange("!RZSF1891612345")), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange("!RZSF38903111223310")), "$RZSZ");
    EXPECT_EQ(sim->State().phones[0], lines[0]);

    EXPECT_EQ(Body(port->Exchange("!RZSC020122252000")), "$RZSC02");
    EXPECT_EQ(Body(port->Exchange("!RZSc")), "$RZSc020122252000");
    EXPECT_EQ(sim->State().table, "0122252000");
    // A count that does not match the records, or above 32, changes nothing.
    EXPECT_EQ(Body(port->Exchange("!RZSC0301222")), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange("!RZSC33")), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange("!RZSc")), "$RZSc020122252000");
    // Without a МЕРАН with bus number 000 in the table the sensor unit is absent.
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000u1"))), "$~N");
    EXPECT_EQ(Body(port->Exchange("!RZSC00")), "$RZSC00");
    EXPECT_EQ(Body(port->Exchange("!RZSc")), "$RZSc00");
}

TEST_F(SimulatorTest, BlocksAndSensorSettingsAreStoredAndReadBack)
{
    Open();
    const std::string body = "<enable>1\r<level>100;400\r<lowEmerg>\r<sms>1;2\r<auto>\r<rot>1\r";
    EXPECT_EQ(Body(port->Exchange("!RZCF<brn>" + body + "</brn>")), "$RZCF<brn>" + body + "</brn>");
    EXPECT_EQ(Body(port->Exchange("!RZCf<brn>")), "$RZCf<brn>" + body + "</brn>");
    EXPECT_EQ(sim->State().blocks.at("brn"), body);
    // Other blocks keep theirs; a block without its end tag is not stored.
    EXPECT_NE(Body(port->Exchange("!RZCf<ftp>")).find("<host>ftp.example.org\r"), std::string::npos);
    EXPECT_EQ(Body(port->Exchange("!RZCF<brn><enable>0\r")), "$RZCZ");
    EXPECT_EQ(sim->State().blocks.at("brn"), body);

    sim->SetRefuseWrites(true);
    EXPECT_EQ(Body(port->Exchange("!RZCF<brn><enable>0\r</brn>")), "$RZCFN");
    EXPECT_EQ(Body(port->Exchange("!RZCF<ftp><enable>0\r</ftp>")), "$RZCFN");
    // The transfer modes are refused the same way and kept.
    const std::string savedModes = sim->State().transferModes;
    EXPECT_EQ(Body(port->Exchange("!RZCR1111")), "$RZCRN");
    EXPECT_EQ(sim->State().transferModes, savedModes);
    // Main-window writes are refused as the device refuses them: "Z".
    const char savedMode = sim->State().mode;
    const std::string savedTable = sim->State().table;
    EXPECT_EQ(Body(port->Exchange("!RZSF300000000000")), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange(std::string("!RZSR") + (savedMode == '0' ? '1' : '0'))), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange("!RZSC0101225")), "$RZSZ");
    EXPECT_EQ(sim->State().blocks.at("brn"), body);
    EXPECT_EQ(sim->State().phones[2], "89031234567");
    EXPECT_EQ(sim->State().mode, savedMode);
    EXPECT_EQ(sim->State().table, savedTable);
    sim->SetRefuseWrites(false);

    const std::string analog = "2"
                               "01"
                               "012.5"
                               "-02.0"
                               "010.0"
                               "000.5";
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000U2" + analog))), "$~000U2" + analog);
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000u2"))), "$~000u2" + analog);
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000U901101000"))), "$~000U901101000");
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000D101.234"))), "$~000D101.234");
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000d1"))), "$~000d101.234");
    // A value without sign place is refused.
    EXPECT_EQ(Body(port->Exchange(rzk::NestSensorCommand("#MRN000U1201+12.5-02.0010.0000.5"))), "$~Z");
}

TEST_F(SimulatorTest, FaultOptions)
{
    Open();
    sim->CorruptNext();
    const std::string bad = port->Exchange("!RZSr");
    EXPECT_EQ(bad.substr(0, 6), "$RZSr0");
    EXPECT_FALSE(rzk::VerifyFrame(bad));
    EXPECT_TRUE(rzk::VerifyFrame(port->Exchange("!RZSr")));  // only the next one

    sim->SetCorruptAll(true);
    EXPECT_FALSE(rzk::VerifyFrame(port->Exchange("!RZSr")));
    EXPECT_FALSE(rzk::VerifyFrame(port->Exchange("!RZSV")));
    sim->SetCorruptAll(false);

    sim->SetAnswerZ(true);
    EXPECT_EQ(Body(port->Exchange("!RZSV")), "$RZSZ");
    EXPECT_EQ(Body(port->Exchange("!RZCf<ftp>")), "$RZCZ");
    sim->SetAnswerZ(false);
    EXPECT_EQ(Body(port->Exchange("!RZSr")), "$RZSr0");
}

TEST_F(SimulatorTest, BareWriteAnswersStoreTheBlockAndCarryNoneOfItsTags)
{
    Options options;
    options.bareWriteAnswers = true;
    Open(options);
    const std::string water = "<type>skv\r<mode>local\r<strag>2\r<sms>3,0\r<levels>10;00;20;300;00;310\r<rot>1\r";
    const std::string brn = "<enable>0\r<lowEmerg>\r<hiEmerg>\r<water_hammer>\r<sms>0;0\r<auto>0\r<channel>2\r<rot>0\r";
    const std::string answers[] = {Body(port->Exchange("!RZCF<water>" + water + "</water>")),
                                   Body(port->Exchange("!RZCF<brn>" + brn + "</brn>")),
                                   Body(port->Exchange("!RZCF<options><mode>1\r</options>"))};
    for (const std::string& answer : answers) {
        EXPECT_EQ(answer, "$RZCFY");
        EXPECT_NE(rzk::CharAt(answer, 6), 'N');  // not a refusal
        EXPECT_FALSE(rzk::ParseWaterReply(answer).anyField);
        EXPECT_FALSE(rzk::ParseDrainageReply(answer).anyField);
        EXPECT_FALSE(rzk::ParseOptionsReply(answer).anyField);
    }
    // Stored all the same: a read gives the block.
    EXPECT_EQ(Body(port->Exchange("!RZCf<water>")), "$RZCf<water>" + water + "</water>");
    EXPECT_EQ(sim->State().blocks.at("brn"), brn);
    EXPECT_EQ(sim->State().blocks.at("options"), "<mode>1\r");

    // A refusal stays a refusal; without the option the answer repeats the block.
    sim->SetRefuseWrites(true);
    EXPECT_EQ(Body(port->Exchange("!RZCF<brn><enable>1\r</brn>")), "$RZCFN");
    sim->SetRefuseWrites(false);
    sim->SetBareWriteAnswers(false);
    EXPECT_EQ(Body(port->Exchange("!RZCF<brn>" + brn + "</brn>")), "$RZCF<brn>" + brn + "</brn>");
    sim->SetBareWriteAnswers(true);
    EXPECT_EQ(Body(port->Exchange("!RZCF<brn>" + brn + "</brn>")), "$RZCFY");
}

TEST_F(SimulatorTest, PacedOutputTakesTheLineTime)
{
    Open();
    sim->SetPace(9600);
    const auto start = Clock::now();
    const std::string status = port->Exchange("!RZST");
    const auto elapsed = Clock::now() - start;
    ASSERT_GT(status.size(), 90u);
    // 960 bytes a second: the reply cannot arrive sooner than its line time.
    EXPECT_GE(elapsed, std::chrono::microseconds((status.size() + 1) * 1000000 / 960) * 9 / 10);
    EXPECT_TRUE(rzk::VerifyFrame(status));
}

TEST_F(SimulatorTest, SplitRepliesArriveInSeparateBursts)
{
    Open();
    sim->SetSplit(30, 300);
    const std::string expected =
        AddChecksum("$RZSf" + sim->State().phones[0] + "\r" + sim->State().phones[1] + "\r" + sim->State().phones[2] +
                    "\r" + sim->State().phones[3] + "\r" + sim->State().phones[4] + "\r");
    port->Send("!RZSf");
    EXPECT_EQ(port->ReadBytes(30), expected.substr(0, 30));
    EXPECT_EQ(port->ReadFor(100ms), "");  // the gap
    EXPECT_EQ(port->ReadBytes(30), expected.substr(30, 30));
    EXPECT_EQ(port->ReadLine(), expected.substr(60));
}

TEST(SimulatorLink, ReplacesAStaleLinkAndRemovesItOnStop)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("rzk-sim-test-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path link = dir / "ttyRZKSIM0";
    fs::create_symlink("/dev/pts/nonexistent", link);
    Options options;
    options.link = link.string();
    {
        Simulator sim(options);
        sim.Start();
        EXPECT_EQ(fs::read_symlink(link).string(), sim.SlavePath());
        Port port(link.string());
        EXPECT_TRUE(port.IsOpen());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    // A regular file in the link's place is not the simulator's to replace.
    {
        std::ofstream(link) << "x";
    }
    Simulator refused(options);
    EXPECT_THROW(refused.Start(), std::runtime_error);
    fs::remove_all(dir);
}
