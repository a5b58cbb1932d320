#pragma once
// The traffic monitor's record of the exchange: a ring of the latest lines,
// each with its wall-clock time, direction, kind, checksum verdict and bytes.
// It is the link's tap while the monitor is open; it owns no widgets.
//
// The ring has two bounds: a count of lines and the bytes of their text in
// all; the oldest lines go first, whichever bound is reached. A line keeps
// at most kMaxLineBytes of its text and says how much of it was cut.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "protocol/clock.h"
#include "link/link_tap.h"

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

class TrafficLog : public LinkTap {
public:
    static constexpr std::size_t kDefaultCapacity = 100'000;
    static constexpr std::size_t kDefaultByteBound = 16 * 1024 * 1024;
    static constexpr std::size_t kMaxLineBytes = 4 * 1024;

    explicit TrafficLog(std::size_t capacity = kDefaultCapacity, std::size_t byteBound = kDefaultByteBound);

    // LinkTap: each call records one line.
    void TapSent(std::string_view wire, SentKind kind) override;
    void TapReceived(std::string_view chunk) override;
    void TapQuiet(std::string_view buffer, BufferKind kind, bool checksumOk) override;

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

    // The monotonic clock in microseconds (tests make it predictable).
    void SetSteadyClock(std::function<std::int64_t()> clock) { steadyClock_ = std::move(clock); }

private:
    std::size_t capacity_;
    std::size_t byteBound_;
    std::deque<TrafficLine> lines_;  // the oldest first
    std::size_t bytes_ = 0;          // the sum of the kept lines' bytes.size()
    std::uint64_t total_ = 0;
    std::function<std::int64_t()> steadyClock_;
};

}  // namespace rzk
