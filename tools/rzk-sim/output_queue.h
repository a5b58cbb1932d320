#pragma once
// What the simulated device has to send and the line has not yet taken: one
// piece per reply (or probe, or stretch of streamed text), each with the times
// its bytes are due on the line. Plain logic, no I/O: the Simulator's worker
// gathers the due bytes for one write and reports back how many the line took.
//
// It costs time in proportion to what passes through it, never to what it
// holds: a look at the line hands over only what is due and stops at the
// first byte that is not. It holds at most its limit: past it the oldest
// replies that have not started on the line are dropped whole, so a program
// that does not read cannot make the device grow without end. The piece on
// the line, the newest one and streamed text are always kept whole.
#include <sys/uio.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace rzk::sim {

// How the bytes of a piece go out: one character time apart (zero: all at
// once), and in bursts of splitBytes bytes with a gap between bursts.
struct Pacing {
    std::chrono::nanoseconds byteTime{0};
    std::size_t splitBytes = 0;  // 0: no bursts
    std::chrono::nanoseconds gap{0};
};

class OutputQueue {
public:
    using Clock = std::chrono::steady_clock;

    explicit OutputQueue(std::size_t limitBytes) : limit_(limitBytes) {}

    std::size_t Limit() const { return limit_; }
    void SetLimit(std::size_t bytes) { limit_ = bytes; }

    // What a piece is: a reply (counted in the dropped replies), a probe
    // (counted in the dropped bytes only), or a stretch of streamed text,
    // which is never dropped (a stream is queued a stretch at a time, each
    // once everything before it has gone, so it cannot pile up).
    enum class Kind { Reply, Probe, Stream };

    // Queues one piece after everything queued: its first byte is due one
    // character time after now, or after the last queued byte when that is
    // later. Drops the oldest pieces while more than the limit is held.
    void Push(std::string bytes, const Pacing& pacing, Clock::time_point now, Kind kind = Kind::Reply);

    bool Empty() const { return pieces_.empty(); }
    std::size_t Pieces() const { return pieces_.size(); }
    // Bytes queued and not yet taken by the line.
    std::size_t HeldBytes() const { return held_; }
    // The bytes still to go, in order (for tests).
    std::string Contents() const;

    // When the next byte is due; nothing while the queue is empty.
    std::optional<Clock::time_point> NextDue() const;

    // Appends spans of the bytes due at now, from the front, to out: at most
    // maxBytes bytes in at most maxSpans spans. Returns the bytes gathered.
    std::size_t Gather(Clock::time_point now, std::vector<iovec>& out, std::size_t maxBytes,
                       std::size_t maxSpans) const;
    // The line has taken count bytes from the front.
    void Consume(std::size_t count);

    void Clear();

    // What was dropped since the last call.
    struct Dropped {
        std::size_t replies = 0;
        std::size_t bytes = 0;
        bool Any() const { return bytes > 0 || replies > 0; }
    };
    Dropped TakeDropped();

private:
    struct Piece {
        std::string bytes;
        std::size_t sent = 0;
        // Byte i is due at base + (i + 1) * byteTime + (i / splitBytes) * gap.
        Clock::time_point base;
        Pacing pacing;
        Kind kind = Kind::Reply;

        Clock::time_point Due(std::size_t i) const;
        // How many bytes from sent on are due at now.
        std::size_t DueCount(Clock::time_point now) const;
    };

    void DropOverLimit();

    std::deque<Piece> pieces_;
    std::size_t held_ = 0;
    std::size_t limit_;
    Clock::time_point lastDue_{};
    Dropped dropped_;
};

}  // namespace rzk::sim
