#pragma once
// A simulated RZK65 with its МЕРАН sensor unit on a pseudo-terminal. The
// program (or a test) opens SlavePath() like a serial port. The simulator
// probes with "at+gmm" until the program answers "DEDAV", then answers every
// command with the device's reply layouts, keeping what is written to it.
//
// One worker thread serves the master side: it waits in ppoll on the master
// and a wake-up pipe, with a deadline only for the next paced byte or probe.
// While no program holds the port open the master reports hang-up at once,
// so the worker then checks again every 150 ms instead.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rzk-sim/device.h"

namespace rzk::sim {

struct Options {
    std::string link;                        // symlink to the slave (e.g. /dev/ttyRZKSIM0); empty for none
    int probeIntervalMs = 1000;              // 0: probe only on SendProbe()
    int paceBaud = 0;                        // output rate in bit/s, 10 bits a byte; 0 unpaced
    int splitBytes = 0;                      // split each reply into bursts of this many bytes; 0 no split
    int gapMs = 0;                           // pause between bursts
    bool corruptAll = false;                 // every framed reply carries a wrong checksum
    bool refuseWrites = false;               // writes refused ("N" blocks, "Z" main window)
    bool bareWriteAnswers = false;           // block writes stored and confirmed "$RZCFY", without the block
    bool answerZ = false;                    // every command answered "Z"
    int clockOffsetMinutes = 0;              // device clock = host clock + this, until set
    std::function<std::time_t()> hostClock;  // empty: the system clock
};

class Simulator {
public:
    explicit Simulator(Options options = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal (raw, no echo), creates the link and starts
    // the worker. Throws std::system_error on failure.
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
    void SetAnswerZ(bool on);
    void SetClockOffsetMinutes(int minutes);

    // A copy of the device's state, and a change made under the lock.
    DeviceState State() const;
    void Update(const std::function<void(DeviceState&)>& change);

    // Every command line received, raw bytes with their LF, in order.
    std::vector<std::string> CommandLog() const;
    // Waits until at least count lines have been received.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;

    bool Connected() const { return connected_; }   // a program holds the port open
    int Handshakes() const { return handshakes_; }  // "DEDAV" answers received
    int HangUps() const { return hangUps_; }        // times the program closed the port

private:
    using SteadyClock = std::chrono::steady_clock;
    struct OutByte {
        char byte;
        SteadyClock::time_point due;
    };

    void Run();
    void OnConnect(SteadyClock::time_point now);
    void OnHangUp();
    void ReadInput();
    void HandleLine(const std::string& line);
    void Queue(const std::string& bytes);        // with mutex_ held (reads the output settings)
    bool FlushDue(SteadyClock::time_point now);  // false when the master would block
    void Wake();

    Options options_;
    std::string slavePath_;
    int master_ = -1;
    int wake_[2] = {-1, -1};
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> probeRequested_{false};
    std::atomic<bool> connected_{false};
    std::atomic<int> handshakes_{0};
    std::atomic<int> hangUps_{0};
    bool linkCreated_ = false;

    // Guarded by mutex_: the device, the fault settings, the command log.
    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    Device device_;
    bool corruptNext_ = false;
    std::vector<std::string> log_;

    // Worker only.
    bool probing_ = false;
    SteadyClock::time_point nextProbe_{};
    std::string input_;
    std::deque<OutByte> output_;
    SteadyClock::time_point lastDue_{};
};

}  // namespace rzk::sim
