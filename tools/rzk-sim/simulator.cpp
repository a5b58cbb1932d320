#include "rzk-sim/simulator.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "protocol/frame.h"

namespace rzk::sim {

namespace {

constexpr const char* kProbe = "at+gmm\r\n";
// How often the worker looks again while nobody holds the port open: the
// master then reports hang-up at once, so it cannot simply wait in poll for
// the program. An open of the slave wakes it at once (inotify), where the
// system tells.
constexpr int kHangUpCheckMs = 150;
// Received text without any LF is not kept beyond this.
constexpr std::size_t kMaxInput = 64 * 1024;
constexpr std::size_t kMaxLog = 20000;
// Reads of 4 KiB taken from the line in one turn of the worker.
constexpr int kReadChunks = 16;
// One write hands the line at most this much (a terminal takes less), in
// at most this many pieces.
constexpr std::size_t kWriteBytes = 64 * 1024;
constexpr std::size_t kWriteSpans = 64;
// A stream is queued a stretch at a time, each once the last has gone out.
constexpr std::size_t kStreamStretch = 64 * 1024;
// Stretches of a stream written in one turn of the worker before it looks
// at the line's input again.
constexpr int kStreamTurn = 16;
// How long a vanishing device's last bytes have to reach the program.
constexpr auto kVanishDelay = std::chrono::milliseconds(40);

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

Simulator::Simulator(Options options)
    : options_(std::move(options)), device_(options_.clockOffsetMinutes), output_(options_.maxUnreadBytes)
{
}

Simulator::~Simulator()
{
    Stop();
}

void Simulator::Start()
{
    if (worker_.joinable()) {
        if (!vanished_)
            return;
        Stop();  // the device that went away: its worker has ended
    }
    vanished_ = false;
    blocked_ = false;
    vanishing_ = false;
    vanishAt_.reset();
    output_.Clear();
    heldOutput_ = 0;
    maxHeldOutput_ = 0;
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
    // The program's open of the slave, seen at once (without it, within a check interval).
    opened_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (opened_ >= 0 && ::inotify_add_watch(opened_, slavePath_.c_str(), IN_OPEN) < 0)
        CloseFd(opened_);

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
        ReportDropped();
        output_.Clear();
        heldOutput_ = 0;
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
    CloseFd(opened_);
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

void Simulator::SetForgetWrites(bool on)
{
    std::lock_guard lock(mutex_);
    options_.forgetWrites = on;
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

void Simulator::Stream(std::string pattern, std::uint64_t total, std::string after)
{
    {
        std::lock_guard lock(mutex_);
        streamPattern_ = std::move(pattern);
        streamLeft_ = streamPattern_.empty() ? 0 : total;
        streamPos_ = 0;
        streamAfter_ = std::move(after);
    }
    Wake();
}

std::uint64_t Simulator::StreamLeft() const
{
    std::lock_guard lock(mutex_);
    return streamLeft_ + streamAfter_.size();
}

void Simulator::VanishOn(std::string prefix, std::size_t replyBytes)
{
    std::lock_guard lock(mutex_);
    vanishPrefix_ = std::move(prefix);
    vanishReplyBytes_ = replyBytes;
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

bool Simulator::WaitForCommandsReceived(std::uint64_t total, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return received_ >= total; });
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
                pollfd wake[2] = {{wake_[0], POLLIN, 0}, {opened_, POLLIN, 0}};
                ::poll(wake, 2, kHangUpCheckMs);
                char buf[256];
                while (::read(wake_[0], buf, sizeof buf) > 0) {
                }
                while (opened_ >= 0 && ::read(opened_, buf, sizeof buf) > 0) {
                }
                continue;
            }
            OnConnect(now);
        }

        const int interval = options_.probeIntervalMs;  // fixed after Start
        if (probeRequested_.exchange(false)) {
            std::lock_guard lock(mutex_);
            Queue(kProbe, OutputQueue::Kind::Probe);
        }
        if (probing_ && interval > 0 && now >= nextProbe_) {
            std::lock_guard lock(mutex_);
            Queue(kProbe, OutputQueue::Kind::Probe);
            nextProbe_ = now + std::chrono::milliseconds(interval);
        }
        // What is due goes out until the line takes no more; a stream adds a
        // stretch each time everything before it has gone.
        bool streamGoesOn = false;
        for (int turn = 0; turn < kStreamTurn && !blocked_; ++turn) {
            if (output_.Empty() && !vanishing_) {
                std::lock_guard lock(mutex_);
                QueueStream(now);
            }
            blocked_ = !FlushDue(now);
            {
                std::lock_guard lock(mutex_);
                streamGoesOn = !vanishing_ && (streamLeft_ > 0 || !streamAfter_.empty());
            }
            if (!streamGoesOn || !output_.Empty())
                break;
        }
        if (vanishing_ && output_.Empty()) {
            if (!vanishAt_)
                vanishAt_ = now + kVanishDelay;
            if (now >= *vanishAt_) {
                Vanish();
                return;
            }
        }

        std::optional<SteadyClock::time_point> deadline;
        if (!blocked_ && !output_.Empty())
            deadline = output_.NextDue();
        if (!blocked_ && streamGoesOn && output_.Empty())
            deadline = now;  // the next stretch at once, after a look at the input
        if (probing_ && interval > 0 && (!deadline || nextProbe_ < *deadline))
            deadline = nextProbe_;
        if (vanishAt_ && (!deadline || *vanishAt_ < *deadline))
            deadline = vanishAt_;

        pollfd fds[2] = {{master_, static_cast<short>(POLLIN | (blocked_ ? POLLOUT : 0)), 0}, {wake_[0], POLLIN, 0}};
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
        if (fds[0].revents & POLLOUT)
            blocked_ = false;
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
    output_.Clear();
    heldOutput_ = 0;
    blocked_ = false;
}

void Simulator::OnHangUp()
{
    connected_ = false;
    ++hangUps_;
    probing_ = false;
    input_.clear();
    ReportDropped();
    output_.Clear();
    heldOutput_ = 0;
    blocked_ = false;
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
    // A bounded share at a time, so that a program that never stops sending
    // does not keep the worker from the rest of its round.
    char buf[4096];
    for (int chunk = 0; chunk < kReadChunks; ++chunk) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;  // EAGAIN: all read; EIO: the program has closed the port
        if (vanishing_)
            continue;  // the device is going: it takes no more commands
        input_.append(buf, static_cast<std::size_t>(n));
        std::size_t start = 0, lf;
        while (!vanishing_ && (lf = input_.find('\n', start)) != std::string::npos) {
            HandleLine(input_.substr(start, lf - start));
            start = lf + 1;
        }
        input_.erase(0, start);
        if (input_.size() > kMaxInput)
            input_.erase(0, input_.size() - kMaxInput / 8);
        // The replies leave as the commands come, as the device's would.
        if (!blocked_)
            blocked_ = !FlushDue(SteadyClock::now());
    }
}

void Simulator::HandleLine(const std::string& line)
{
    std::lock_guard lock(mutex_);
    if (log_.size() >= kMaxLog)
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(kMaxLog / 2));
    log_.push_back(line + '\n');
    ++received_;
    logChanged_.notify_all();

    DeviceOptions deviceOptions;
    deviceOptions.refuseWrites = options_.refuseWrites;
    deviceOptions.answerZ = options_.answerZ;
    deviceOptions.bareWriteAnswers = options_.bareWriteAnswers;
    deviceOptions.hostClock = options_.hostClock;
    bool handshake = false;
    // A device whose memory fails: it answers every write as taken and keeps
    // what it had.
    std::optional<DeviceState> kept;
    if (options_.forgetWrites)
        kept = device_.State();
    const auto reply = device_.HandleLine(line, deviceOptions, handshake);
    if (kept)
        device_.State() = std::move(*kept);
    if (handshake) {
        ++handshakes_;
        probing_ = false;
    }
    std::string wire;
    if (reply && !reply->framed)
        wire = reply->text;
    else if (reply) {
        std::uint8_t sum = Checksum(reply->text);
        if (options_.corruptAll || corruptNext_) {
            sum = static_cast<std::uint8_t>(sum + 1);
            corruptNext_ = false;
        }
        wire = reply->text + HexByte(sum) + '\n';
    }
    if (!vanishPrefix_.empty() && line.rfind(vanishPrefix_, 0) == 0) {
        // The device goes with this command: only the beginning of its reply leaves.
        wire.resize(std::min(wire.size(), vanishReplyBytes_));
        vanishPrefix_.clear();
        vanishing_ = true;
    }
    Queue(std::move(wire));
}

void Simulator::Queue(std::string bytes, OutputQueue::Kind kind)
{
    // Each byte gets the time it is handed to the line: paced bytes one
    // character time apart (10 bits: start, 8 data, stop), bursts a gap apart.
    Pacing pacing;
    if (options_.paceBaud > 0)
        pacing.byteTime = std::chrono::nanoseconds(10'000'000'000LL / options_.paceBaud);
    pacing.splitBytes = static_cast<std::size_t>(std::max(0, options_.splitBytes));
    pacing.gap = std::chrono::milliseconds(std::max(0, options_.gapMs));
    output_.Push(std::move(bytes), pacing, SteadyClock::now(), kind);
    heldOutput_ = output_.HeldBytes();
    maxHeldOutput_ = std::max<std::size_t>(maxHeldOutput_, output_.HeldBytes());
}

void Simulator::QueueStream(SteadyClock::time_point now)
{
    if (streamLeft_ == 0) {
        if (!streamAfter_.empty())
            Queue(std::exchange(streamAfter_, {}));
        return;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(streamLeft_, kStreamStretch));
    std::string stretch;
    stretch.reserve(n);
    while (stretch.size() < n) {
        const std::size_t take = std::min(n - stretch.size(), streamPattern_.size() - streamPos_);
        stretch.append(streamPattern_, streamPos_, take);
        streamPos_ = (streamPos_ + take) % streamPattern_.size();
    }
    streamLeft_ -= n;
    output_.Push(std::move(stretch), Pacing{}, now, OutputQueue::Kind::Stream);
    if (streamLeft_ == 0 && !streamAfter_.empty())
        Queue(std::exchange(streamAfter_, {}));
    heldOutput_ = output_.HeldBytes();
    maxHeldOutput_ = std::max<std::size_t>(maxHeldOutput_, output_.HeldBytes());
}

bool Simulator::FlushDue(SteadyClock::time_point now)
{
    std::vector<iovec> spans;
    bool writable = true;
    for (;;) {
        spans.clear();
        const std::size_t due = output_.Gather(now, spans, kWriteBytes, kWriteSpans);
        if (due == 0)
            break;
        const ssize_t n = ::writev(master_, spans.data(), static_cast<int>(spans.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            writable = errno != EAGAIN;  // EIO: hang-up, which the poll reports next
            break;
        }
        output_.Consume(static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < due) {
            writable = false;
            break;
        }
    }
    heldOutput_ = output_.HeldBytes();
    if (output_.Empty())
        ReportDropped();  // the program has taken everything: the episode is over
    return writable;
}

void Simulator::ReportDropped()
{
    const OutputQueue::Dropped d = output_.TakeDropped();
    episode_.replies += d.replies;
    episode_.bytes += d.bytes;
    if (!episode_.Any())
        return;
    char text[256];
    std::snprintf(text, sizeof text,
                  "rzk-sim: the program did not read its replies: the oldest %zu (%zu bytes) were dropped, "
                  "keeping at most %zu bytes waiting\n",
                  episode_.replies, episode_.bytes, output_.Limit());
    episode_ = {};
    Notice(text);
}

void Simulator::Notice(const std::string& text)
{
    if (options_.notice)
        options_.notice(text);
    else {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

void Simulator::Vanish()
{
    // Gone for the test before the line hangs up under the program, as an
    // unplugged device's does.
    vanished_ = true;
    connected_ = false;
    CloseFd(master_);
    probing_ = false;
    vanishing_ = false;
    vanishAt_.reset();
    input_.clear();
    ReportDropped();
    output_.Clear();
    heldOutput_ = 0;
}

}  // namespace rzk::sim
