#pragma once
// The record of the exchange: a ring of the latest lines, each with its
// wall-clock time, direction, kind, checksum verdict and bytes. The link owns
// one and records into it from its start, whether the traffic monitor is
// open or not: an engineer who opens the monitor after an error sees what led
// to it, and closing the monitor keeps the session.
//
// The ring has two bounds: a count of lines and the bytes of their text in
// all; the oldest lines go first, whichever bound is reached. A line keeps
// at most kMaxLineBytes of its text and says how much of it was cut.
//
// Recording a line costs a time stamp and a copy of at most kMaxLineBytes;
// whoever follows the ring (the monitor's window while it is shown) is told
// after each line, and costs one pointer check while there is none.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "link/link_tap.h"
#include "protocol/clock.h"

namespace rzk {

enum class TrafficDirection : std::uint8_t { Sent, Received };

enum class TrafficKind : std::uint8_t {
    Command,       // sent: a command
    Poll,          // sent: the test window's poll
    ProbeAnswer,   // sent: "DEDAV" answering the probe
    Chunk,         // received: bytes as the port delivered them
    Probe,         // received: the device's "at+gmm" probe
    Confirmation,  // received: "$DEDAV", the handshake confirmed
    Frame,         // received: a frame, when the line went quiet
};

// The checksum verdict of a received frame; None for lines that carry no
// checksum to test (sent lines, chunks, the probe and the confirmation).
enum class FrameVerdict : std::uint8_t { None, Ok, Wrong };

struct TrafficLine {
    LocalTime time;             // wall clock, with milliseconds
    std::int64_t steadyUs = 0;  // monotonic microseconds, for intervals
    TrafficDirection direction = TrafficDirection::Received;
    TrafficKind kind = TrafficKind::Chunk;
    FrameVerdict verdict = FrameVerdict::None;
    char letter = 0;           // the reply letter the line belongs to; 0 for none
    std::string bytes;         // the text, its first kMaxLineBytes at most
    std::size_t cutBytes = 0;  // how many bytes of the text were cut off after those
};

// The reply letter of a command the program sends ("!RZSV" -> 'V'; a nested
// sensor-unit command "!#MRN..." -> '~', as its answer "$~...") or of a
// frame the device sends ("$RZSV..." -> 'V', "$~..." -> '~'); 0 for other text.
char TrafficLetter(std::string_view text);

class TrafficRing final : public LinkTap {
public:
    static constexpr std::size_t kDefaultCapacity = 100'000;
    static constexpr std::size_t kDefaultByteBound = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxLineBytes = 4 * 1024;

    explicit TrafficRing(std::size_t capacity = kDefaultCapacity, std::size_t byteBound = kDefaultByteBound);

    // LinkTap: each call records one line, then tells the follower.
    void TapSent(std::string_view wire, SentKind kind) override;
    void TapReceived(std::string_view chunk) override;
    void TapQuiet(std::string_view buffer, BufferKind kind, bool checksumOk) override;
    void TapQuietDone() override;

    // Who is told of each line once it is recorded, with the same calls
    // (nullptr: nobody). One at a time: a new follower replaces the one before.
    void SetFollower(LinkTap* follower) { follower_ = follower; }
    LinkTap* Follower() const { return follower_; }

    // Records a line stamped now; the oldest lines go as long as the ring
    // would otherwise pass either of its bounds.
    void Add(TrafficDirection direction, TrafficKind kind, FrameVerdict verdict, char letter, std::string_view bytes);

    // Lines are numbered from 0 in the order recorded; the ring keeps the
    // numbers [First(), Total()).
    std::uint64_t Total() const { return total_; }
    std::uint64_t First() const { return total_ - lines_.size(); }
    std::uint64_t Dropped() const { return First(); }
    std::size_t Size() const { return lines_.size(); }
    std::size_t Capacity() const { return capacity_; }
    // The bytes of text the kept lines hold, and their bound.
    std::size_t Bytes() const { return bytes_; }
    std::size_t ByteBound() const { return byteBound_; }
    bool Holds(std::uint64_t number) const { return number >= First() && number < total_; }
    // A kept line (Holds(number) must be true).
    const TrafficLine& At(std::uint64_t number) const { return lines_[static_cast<std::size_t>(number - First())]; }

    // Forgets every line and frees their memory; numbering starts again at 0.
    void Clear();
    // New bounds (the link's ring keeps the default ones); the oldest lines
    // go at once when the kept ones pass them.
    void SetBounds(std::size_t capacity, std::size_t byteBound);

    // The monotonic clock in microseconds (tests make it predictable).
    void SetSteadyClock(std::function<std::int64_t()> clock) { steadyClock_ = std::move(clock); }

private:
    std::size_t capacity_;
    std::size_t byteBound_;
    std::deque<TrafficLine> lines_;  // the oldest first
    std::size_t bytes_ = 0;          // the sum of the kept lines' bytes.size()
    std::uint64_t total_ = 0;
    std::function<std::int64_t()> steadyClock_;
    LinkTap* follower_ = nullptr;
};

}  // namespace rzk
