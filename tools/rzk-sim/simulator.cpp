#include "rzk-sim/simulator.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

#include "protocol/frame.h"

namespace rzk::sim {

namespace {

constexpr const char* kProbe = "at+gmm\r\n";
// How often the worker looks again while nobody holds the port open: the
// master then reports hang-up at once, so it cannot simply wait in poll.
constexpr int kHangUpCheckMs = 150;
// Received text without any LF is not kept beyond this.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxLog = 20000;

[[noreturn]] void ThrowErrno(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

Simulator::Simulator(Options options) : options_(std::move(options)), device_(options_.clockOffsetMinutes) {}

Simulator::~Simulator()
{
    Stop();
}

void Simulator::Start()
{
    if (worker_.joinable())
        return;
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
        ThrowErrno("openpty");
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        ::close(slave);
        ThrowErrno("ptsname_r");
    }
    slavePath_ = name;
    // Raw line, no echo, at the device's speed. The settings stay with the
    // terminal when the slave is closed and opened again.
    termios tio{};
    if (::tcgetattr(slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B9600);
        ::tcsetattr(slave, TCSANOW, &tio);
    }
    // The simulator does not hold the slave: its hang-up tells when the
    // program has closed the port.
    ::close(slave);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0)
        ThrowErrno("pipe2");

    if (!options_.link.empty()) {
        struct stat st {};
        if (::lstat(options_.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                throw std::runtime_error(options_.link + " exists and is not a symbolic link");
            ::unlink(options_.link.c_str());  // a stale link of an earlier run
        }
        if (::symlink(slavePath_.c_str(), options_.link.c_str()) != 0)
            ThrowErrno("symlink");
        linkCreated_ = true;
    }

    stop_ = false;
    worker_ = std::thread([this] { Run(); });
}

void Simulator::Stop()
{
    if (worker_.joinable()) {
        stop_ = true;
        Wake();
        worker_.join();
    }
    if (linkCreated_) {
        // Remove the link only while it still points to this simulator's slave.
        char target[PATH_MAX];
        const ssize_t n = ::readlink(options_.link.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
            ::unlink(options_.link.c_str());
        linkCreated_ = false;
    }
    CloseFd(master_);
    CloseFd(wake_[0]);
    CloseFd(wake_[1]);
    connected_ = false;
}

void Simulator::Wake()
{
    if (wake_[1] >= 0) {
        const char c = 'w';
        [[maybe_unused]] const auto n = ::write(wake_[1], &c, 1);
    }
}

void Simulator::SendProbe()
{
    probeRequested_ = true;
    Wake();
}

void Simulator::SetPace(int baud)
{
    std::lock_guard lock(mutex_);
    options_.paceBaud = baud;
}

void Simulator::SetSplit(int bytes, int gapMs)
{
    std::lock_guard lock(mutex_);
    options_.splitBytes = bytes;
    options_.gapMs = gapMs;
}

void Simulator::CorruptNext()
{
    std::lock_guard lock(mutex_);
    corruptNext_ = true;
}

void Simulator::SetCorruptAll(bool on)
{
    std::lock_guard lock(mutex_);
    options_.corruptAll = on;
}

void Simulator::SetRefuseWrites(bool on)
{
    std::lock_guard lock(mutex_);
    options_.refuseWrites = on;
}

void Simulator::SetBareWriteAnswers(bool on)
{
    std::lock_guard lock(mutex_);
    options_.bareWriteAnswers = on;
}

void Simulator::SetAnswerZ(bool on)
{
    std::lock_guard lock(mutex_);
    options_.answerZ = on;
}

void Simulator::SetClockOffsetMinutes(int minutes)
{
    std::lock_guard lock(mutex_);
    device_.State().clockOffsetSeconds = 60LL * minutes;
}

DeviceState Simulator::State() const
{
    std::lock_guard lock(mutex_);
    return device_.State();
}

void Simulator::Update(const std::function<void(DeviceState&)>& change)
{
    std::lock_guard lock(mutex_);
    change(device_.State());
}

std::vector<std::string> Simulator::CommandLog() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

bool Simulator::WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

void Simulator::Run()
{
    while (!stop_) {
        auto now = SteadyClock::now();
        if (!connected_) {
            pollfd check{master_, POLLIN, 0};
            ::poll(&check, 1, 0);
            if (check.revents & (POLLHUP | POLLERR)) {
                // Nobody holds the port open. Sleep a bounded while (the wake-up
                // pipe ends it early for Stop) and look again.
                pollfd wake{wake_[0], POLLIN, 0};
                ::poll(&wake, 1, kHangUpCheckMs);
                char buf[64];
                while (::read(wake_[0], buf, sizeof buf) > 0) {
                }
                continue;
            }
            OnConnect(now);
        }

        const int interval = options_.probeIntervalMs;  // fixed after Start
        if (probeRequested_.exchange(false)) {
            std::lock_guard lock(mutex_);
            Queue(kProbe);
        }
        if (probing_ && interval > 0 && now >= nextProbe_) {
            std::lock_guard lock(mutex_);
            Queue(kProbe);
            nextProbe_ = now + std::chrono::milliseconds(interval);
        }
        const bool writable = FlushDue(now);

        std::optional<SteadyClock::time_point> deadline;
        if (writable && !output_.empty())
            deadline = output_.front().due;
        if (probing_ && interval > 0 && (!deadline || nextProbe_ < *deadline))
            deadline = nextProbe_;

        pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (writable ? 0 : POLLOUT)), 0}, {wake_[0], POLLIN, 0}};
        timespec ts{};
        if (deadline) {
            const auto left = std::max(SteadyClock::duration::zero(), *deadline - SteadyClock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
        }
        if (::ppoll(fds, 2, deadline ? &ts : nullptr, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (::read(wake_[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & POLLIN)
            ReadInput();
        if (fds[0].revents & (POLLHUP | POLLERR))
            OnHangUp();
    }
}

void Simulator::OnConnect(SteadyClock::time_point now)
{
    connected_ = true;
    probing_ = true;
    nextProbe_ = now;
    input_.clear();
    output_.clear();
}

void Simulator::OnHangUp()
{
    connected_ = false;
    ++hangUps_;
    probing_ = false;
    input_.clear();
    output_.clear();
    // What was written and not read stays in the terminal for the next
    // program that opens it: drop it.
    const int slave = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave >= 0) {
        ::tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
}

void Simulator::ReadInput()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;  // EAGAIN: all read; EIO: the program has closed the port
        input_.append(buf, static_cast<std::size_t>(n));
        std::size_t lf;
        while ((lf = input_.find('\n')) != std::string::npos) {
            const std::string line = input_.substr(0, lf);
            input_.erase(0, lf + 1);
            HandleLine(line);
        }
        if (input_.size() > kMaxInput)
            input_.erase(0, input_.size() - kMaxInput / 8);
    }
}

void Simulator::HandleLine(const std::string& line)
{
    std::lock_guard lock(mutex_);
    if (log_.size() >= kMaxLog)
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(kMaxLog / 2));
    log_.push_back(line + '\n');
    logChanged_.notify_all();

    DeviceOptions deviceOptions;
    deviceOptions.refuseWrites = options_.refuseWrites;
    deviceOptions.answerZ = options_.answerZ;
    deviceOptions.bareWriteAnswers = options_.bareWriteAnswers;
    deviceOptions.hostClock = options_.hostClock;
    bool handshake = false;
    const auto reply = device_.HandleLine(line, deviceOptions, handshake);
    if (handshake) {
        ++handshakes_;
        probing_ = false;
    }
    if (!reply)
        return;
    if (!reply->framed) {
        Queue(reply->text);
        return;
    }
    std::uint8_t sum = Checksum(reply->text);
    if (options_.corruptAll || corruptNext_) {
        sum = static_cast<std::uint8_t>(sum + 1);
        corruptNext_ = false;
    }
    Queue(reply->text + HexByte(sum) + '\n');
}

void Simulator::Queue(const std::string& bytes)
{
    // Each byte gets the time it is handed to the line: paced bytes one
    // character time apart (10 bits: start, 8 data, stop), bursts a gap apart.
    const auto now = SteadyClock::now();
    const auto byteTime = options_.paceBaud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / options_.paceBaud)
                                                : std::chrono::nanoseconds::zero();
    const auto gap = std::chrono::milliseconds(std::max(0, options_.gapMs));
    auto t = output_.empty() ? now : std::max(now, lastDue_);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (options_.splitBytes > 0 && i > 0 && i % static_cast<std::size_t>(options_.splitBytes) == 0)
            t += gap;
        t += byteTime;
        output_.push_back({bytes[i], t});
    }
    lastDue_ = t;
}

bool Simulator::FlushDue(SteadyClock::time_point now)
{
    std::size_t due = 0;
    while (due < output_.size() && output_[due].due <= now)
        ++due;
    if (due == 0)
        return true;
    std::string chunk;
    chunk.reserve(due);
    for (std::size_t i = 0; i < due; ++i)
        chunk += output_[i].byte;
    const ssize_t n = ::write(master_, chunk.data(), chunk.size());
    if (n < 0)
        return errno != EAGAIN;  // EIO: hang-up, which the poll reports next
    output_.erase(output_.begin(), output_.begin() + n);
    return static_cast<std::size_t>(n) == due;
}

}  // namespace rzk::sim
