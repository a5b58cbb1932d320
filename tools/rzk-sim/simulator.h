#pragma once
// A simulated RZK65 with its МЕРАН sensor unit on a pseudo-terminal. The
// program (or a test) opens SlavePath() like a serial port. The simulator
// probes with "at+gmm" until the program answers "DEDAV", then answers every
// command with the device's reply layouts, keeping what is written to it.
//
// One worker thread serves the master side: it waits in ppoll on the master
// and a wake-up pipe, with a deadline only for the next paced byte or probe.
// While no program holds the port open the master reports hang-up at once,
// so the worker then waits for the slave to be opened (inotify) and checks
// again every 150 ms besides. The worker's work is in proportion to the bytes
// that pass, never to what it holds.
//
// What the program does not read waits in an output queue of bounded size
// (maxUnreadBytes): past it the oldest unread replies are dropped, and one
// notice per episode (from the first reply dropped until the program has
// taken everything waiting, closed the port, or the simulator stops) gives
// their count.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rzk-sim/device.h"
#include "rzk-sim/output_queue.h"

namespace rzk::sim {

struct Options {
    std::string link;                         // symlink to the slave (e.g. /dev/ttyRZKSIM0); empty for none
    int probeIntervalMs = 1000;               // 0: probe only on SendProbe()
    int paceBaud = 0;                         // output rate in bit/s, 10 bits a byte; 0 unpaced
    int splitBytes = 0;                       // split each reply into bursts of this many bytes; 0 no split
    int gapMs = 0;                            // pause between bursts
    bool corruptAll = false;                  // every framed reply carries a wrong checksum
    bool refuseWrites = false;                // writes refused ("N" blocks, "Z" main window)
    bool bareWriteAnswers = false;            // block writes stored and confirmed "$RZCFY", without the block
    bool forgetWrites = false;                // writes answered as taken, the settings left as they were
    bool answerZ = false;                     // every command answered "Z"
    int clockOffsetMinutes = 0;               // device clock = host clock + this, until set
    std::function<std::time_t()> hostClock;   // empty: the system clock
    std::size_t maxUnreadBytes = 256 * 1024;  // output held for a program that does not read
    // Where the simulator's notices go (one line each, with its LF), called
    // on the worker thread or in Stop; empty: standard error.
    std::function<void(const std::string&)> notice;
};

class Simulator {
public:
    explicit Simulator(Options options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal (raw, no echo), creates the link and starts
    // the worker; after the device vanished (VanishOn), brings it back on a
    // new terminal. Throws std::system_error on failure.
    void Start();
    // Stops and joins the worker, closes the pseudo-terminal, removes the link.
    void Stop();

    const std::string& SlavePath() const { return slavePath_; }

    // Sends one "at+gmm" probe now (while a program holds the port open).
    void SendProbe();

    // Fault and clock settings, effective for the next reply.
    void SetPace(int baud);
    void SetSplit(int bytes, int gapMs);
    void CorruptNext();
    void SetCorruptAll(bool on);
    void SetRefuseWrites(bool on);
    void SetBareWriteAnswers(bool on);
    void SetForgetWrites(bool on);
    void SetAnswerZ(bool on);
    void SetClockOffsetMinutes(int minutes);

    // Sends pattern over and over, total bytes in all, only as fast as the
    // program reads (holding at most one stretch of it), between the replies;
    // then sends after (e.g. a reply), straight behind the last byte. A new
    // call replaces a stream that has not ended.
    void Stream(std::string pattern, std::uint64_t total, std::string after = {});
    // Streamed bytes still to go (0 once the stream and its after have been queued).
    std::uint64_t StreamLeft() const;

    // The device goes away (its line hangs up, as when it is unplugged or
    // switched off) at the next command line that begins with prefix: it
    // handles the command, sends the first replyBytes bytes of its reply (0:
    // none), gives the program a moment to take them and is gone. Stop and
    // Start bring it back, on a new terminal behind the same link.
    void VanishOn(std::string prefix, std::size_t replyBytes);
    bool Vanished() const { return vanished_; }

    // Bytes of output waiting in the simulator (not in the terminal), and the
    // most it held since Start.
    std::size_t HeldOutput() const { return heldOutput_; }
    std::size_t MaxHeldOutput() const { return maxHeldOutput_; }

    // A copy of the device's state, and a change made under the lock.
    DeviceState State() const;
    void Update(const std::function<void(DeviceState&)>& change);

    // Every command line received, raw bytes with their LF, in order.
    std::vector<std::string> CommandLog() const;
    // Waits until at least count lines have been received.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;

    // Command lines received since the simulator was made, all of them
    // (CommandLog keeps only the recent ones).
    std::uint64_t CommandsReceived() const { return received_; }
    // Waits until CommandsReceived() reaches total.
    bool WaitForCommandsReceived(std::uint64_t total, std::chrono::milliseconds timeout) const;

    bool Connected() const { return connected_; }   // a program holds the port open
    int Handshakes() const { return handshakes_; }  // "DEDAV" answers received
    int HangUps() const { return hangUps_; }        // times the program closed the port

private:
    using SteadyClock = std::chrono::steady_clock;

    void Run();
    void OnConnect(SteadyClock::time_point now);
    void OnHangUp();
    void ReadInput();
    void HandleLine(const std::string& line);
    // With mutex_ held (reads the output settings).
    void Queue(std::string bytes, OutputQueue::Kind kind = OutputQueue::Kind::Reply);
    void QueueStream(SteadyClock::time_point now);  // the next stretch of a stream, if any
    bool FlushDue(SteadyClock::time_point now);     // false when the master would block
    void ReportDropped();                           // ends an episode of dropped replies
    void Notice(const std::string& text);
    void Vanish();
    void Wake();

    Options options_;
    std::string slavePath_;
    int master_ = -1;
    int wake_[2] = {-1, -1};
    int opened_ = -1;  // inotify: the slave was opened
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> probeRequested_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> hangUps_{0};
    std::atomic<std::uint64_t> received_{0};
    std::atomic<bool> vanished_{false};
    std::atomic<std::size_t> heldOutput_{0};
    std::atomic<std::size_t> maxHeldOutput_{0};
    bool linkCreated_ = false;

    // Guarded by mutex_: the device, the fault settings, the command log.
    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    Device device_;
    bool corruptNext_ = false;
    std::vector<std::string> log_;
    std::string streamPattern_;
    std::uint64_t streamLeft_ = 0;
    std::size_t streamPos_ = 0;  // where in the pattern the next stretch begins
    std::string streamAfter_;
    std::string vanishPrefix_;  // empty: not armed
    std::size_t vanishReplyBytes_ = 0;

    // Worker only.
    bool probing_ = false;
    SteadyClock::time_point nextProbe_{};
    std::string input_;
    OutputQueue output_;
    bool blocked_ = false;  // the master took less than was due: wait for room
    OutputQueue::Dropped episode_;
    bool vanishing_ = false;  // the device goes once its last bytes are out
    std::optional<SteadyClock::time_point> vanishAt_;
};

}  // namespace rzk::sim
