/*
 * Records link traffic as TrafficLine entries in a fixed-size ring. The LinkTap callbacks classify
 * what was sent or received and pass it to Add, which stamps wall-clock and monotonic time and
 * copies the bytes. TrafficLetter assigns each command or frame its reply letter for filtering.
 */
#include "ui/monitor/traffic_log.h"

#include <chrono>

#include "protocol/frame.h"

namespace rzk {

char TrafficLetter(std::string_view text)
{
    // Both nested prefixes map to '~' without any length check.
    if (text.starts_with("$~") || text.starts_with("!#"))
        return '~';
    // The letter sits right after the four-character prefix: "$RZSV" has 'V' at index 4, while
    // "$RZS" is too short and gives 0.
    if (text.size() >= 5 && (text.starts_with("$RZ") || text.starts_with("!RZ")))
        return text[4];
    return 0;
}

// A zero capacity is raised to 1, so the modulo in Add never divides by zero.
TrafficLog::TrafficLog(std::size_t capacity) : capacity_(capacity > 0 ? capacity : 1) {}

void TrafficLog::TapSent(std::string_view wire, SentKind kind)
{
    // Any sent kind other than Poll and ProbeAnswer is recorded as a command.
    const TrafficKind lineKind = kind == SentKind::Poll          ? TrafficKind::Poll
                                 : kind == SentKind::ProbeAnswer ? TrafficKind::ProbeAnswer
                                                                 : TrafficKind::Command;
    Add(TrafficDirection::Sent, lineKind, FrameVerdict::None, TrafficLetter(wire), wire);
}

void TrafficLog::TapReceived(std::string_view chunk)
{
    Add(TrafficDirection::Received, TrafficKind::Chunk, FrameVerdict::None, 0, chunk);
}

void TrafficLog::TapQuiet(std::string_view buffer, BufferKind kind, bool checksumOk)
{
    switch (kind) {
    case BufferKind::Probe:
        Add(TrafficDirection::Received, TrafficKind::Probe, FrameVerdict::None, 0, buffer);
        break;
    case BufferKind::Confirmation:
        Add(TrafficDirection::Received, TrafficKind::Confirmation, FrameVerdict::None, 0, buffer);
        break;
    case BufferKind::Frame: {
        // The frame as the checksum test saw it: from its "$" up to the LF.
        const std::string frame = CollectFrame(buffer);
        Add(TrafficDirection::Received, TrafficKind::Frame, checksumOk ? FrameVerdict::Ok : FrameVerdict::Wrong,
            TrafficLetter(frame), frame);
        break;
    }
    // No line is recorded for Nothing.
    case BufferKind::Nothing:
        break;
    }
}

void TrafficLog::Add(TrafficDirection direction, TrafficKind kind, FrameVerdict verdict, char letter,
                     std::string_view bytes)
{
    TrafficLine* line;
    if (lines_.size() < capacity_) {
        lines_.emplace_back();
        line = &lines_.back();
    } else {
        line = &lines_[total_ % capacity_];  // the oldest line; its buffer is reused
    }
    line->time = Clock::Now();
    // The test clock is used when one is set. Otherwise the steady clock is used, whose epoch is
    // arbitrary, so only differences between lines mean anything.
    line->steadyUs =
        steadyClock_
            ? steadyClock_()
            : std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    line->direction = direction;
    line->kind = kind;
    line->verdict = verdict;
    line->letter = letter;
    line->bytes.assign(bytes.data(), bytes.size());
    ++total_;
}

void TrafficLog::Clear()
{
    // Swapping with an empty vector releases the storage, which clear() alone would keep.
    std::vector<TrafficLine>().swap(lines_);
    total_ = 0;
}

}  // namespace rzk
