/*
 * Records every tap call as one line in a bounded deque, then passes the call on unchanged to the
 * follower, if one is set. Sent lines take their kind from the sent kind and their reply letter
 * from their text. Received chunks, probes and confirmations carry no letter. A quiet frame is
 * collected first and marked with its checksum verdict. Add is where lines enter, and SetBounds
 * and Clear are the only other code that changes bytes_ and total_, so the byte sum and the
 * numbering stay in step with the deque.
 */
#include "link/traffic_ring.h"

#include <algorithm>
#include <chrono>

#include "protocol/frame.h"

namespace rzk {

char TrafficLetter(std::string_view text)
{
    // The nested forms are tested first, so "!#MRN..." gives '~' and not a fifth character.
    if (text.starts_with("$~") || text.starts_with("!#"))
        return '~';
    // Index 4 is the letter after the "RZ" and one more character: "$RZSV" gives 'V'. A shorter
    // "$RZ" text gives 0.
    if (text.size() >= 5 && (text.starts_with("$RZ") || text.starts_with("!RZ")))
        return text[4];
    return 0;
}

// Zero bounds become 1, so the eviction loop in Add always leaves room for the line it adds.
TrafficRing::TrafficRing(std::size_t capacity, std::size_t byteBound)
    : capacity_(capacity > 0 ? capacity : 1), byteBound_(byteBound > 0 ? byteBound : 1)
{
}

void TrafficRing::TapSent(std::string_view wire, SentKind kind)
{
    // Every sent kind other than Poll and ProbeAnswer is recorded as a Command.
    const TrafficKind lineKind = kind == SentKind::Poll          ? TrafficKind::Poll
                                 : kind == SentKind::ProbeAnswer ? TrafficKind::ProbeAnswer
                                                                 : TrafficKind::Command;
    Add(TrafficDirection::Sent, lineKind, FrameVerdict::None, TrafficLetter(wire), wire);
    // The follower is told only after the line is recorded, with the same arguments.
    if (follower_)
        follower_->TapSent(wire, kind);
}

void TrafficRing::TapReceived(std::string_view chunk)
{
    Add(TrafficDirection::Received, TrafficKind::Chunk, FrameVerdict::None, 0, chunk);
    if (follower_)
        follower_->TapReceived(chunk);
}

void TrafficRing::TapQuiet(std::string_view buffer, BufferKind kind, bool checksumOk)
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
    // Nothing records no line, but the follower is still told below.
    case BufferKind::Nothing:
        break;
    }
    if (follower_)
        follower_->TapQuiet(buffer, kind, checksumOk);
}

// Records nothing and only passes the call on.
void TrafficRing::TapQuietDone()
{
    if (follower_)
        follower_->TapQuietDone();
}

void TrafficRing::SetBounds(std::size_t capacity, std::size_t byteBound)
{
    capacity_ = capacity > 0 ? capacity : 1;
    byteBound_ = byteBound > 0 ? byteBound : 1;
    // Shrinking drops the oldest lines at once. A lone line larger than the new byte bound is
    // dropped too, so the ring can end up empty while Total() stays the same.
    while (!lines_.empty() && (lines_.size() > capacity_ || bytes_ > byteBound_)) {
        bytes_ -= lines_.front().bytes.size();
        lines_.pop_front();
    }
}

void TrafficRing::Add(TrafficDirection direction, TrafficKind kind, FrameVerdict verdict, char letter,
                      std::string_view bytes)
{
    // The kept text is capped by kMaxLineBytes and by byteBound_, so one line never passes the
    // byte bound. With a 1000-byte bound, a 5000-byte chunk keeps 1000 bytes and records cutBytes
    // 4000.
    const std::string_view kept = bytes.substr(0, std::min({bytes.size(), kMaxLineBytes, byteBound_}));
    // The test is >= capacity because a line is about to be added: the loop stops once size is
    // below capacity.
    while (!lines_.empty() && (lines_.size() >= capacity_ || bytes_ + kept.size() > byteBound_)) {
        bytes_ -= lines_.front().bytes.size();
        lines_.pop_front();
    }
    TrafficLine& line = lines_.emplace_back();
    line.time = Clock::Now();
    line.steadyUs =
        steadyClock_
            ? steadyClock_()
            : std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                  .count();
    line.direction = direction;
    line.kind = kind;
    line.verdict = verdict;
    line.letter = letter;
    // A string of its own size, so that the bytes counted are the bytes held.
    line.bytes = std::string(kept);
    line.cutBytes = bytes.size() - kept.size();
    bytes_ += kept.size();
    // total_ counts every line ever added, so First() = total_ - Size() rises as old lines are
    // evicted.
    ++total_;
}

void TrafficRing::Clear()
{
    // Swapping with an empty deque gives up its storage, which clear() alone need not do.
    std::deque<TrafficLine>().swap(lines_);
    bytes_ = 0;
    total_ = 0;
}

}  // namespace rzk
