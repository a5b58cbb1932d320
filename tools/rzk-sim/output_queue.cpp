/*
 * Holds outgoing bytes as a queue of pieces, each with a start time and pacing, and computes when
 * every byte may be written. Push starts a piece no earlier than the due time of the previous
 * piece's last byte, then drops older pieces above the byte limit. The writer uses NextDue to
 * wait, Gather to collect the due bytes as iovec spans, and Consume with the count actually
 * written. held_ counts unsent bytes across Push, Consume, DropOverLimit and Clear.
 */
#include "rzk-sim/output_queue.h"

#include <algorithm>

namespace rzk::sim {

OutputQueue::Clock::time_point OutputQueue::Piece::Due(std::size_t i) const
{
    // Byte i is due after i+1 byte times, plus one gap for each full split before it; with
    // splitBytes 4, byte 4 waits one gap.
    auto t = base + pacing.byteTime * static_cast<long long>(i + 1);
    if (pacing.splitBytes > 0)
        t += pacing.gap * static_cast<long long>(i / pacing.splitBytes);
    return std::chrono::time_point_cast<Clock::duration>(t);
}

std::size_t OutputQueue::Piece::DueCount(Clock::time_point now) const
{
    const std::size_t size = bytes.size();
    if (sent >= size || Due(sent) > now)
        return 0;
    if (Due(size - 1) <= now)
        return size - sent;
    // Due times grow with the position: the first byte not yet due.
    std::size_t lo = sent, hi = size - 1;  // Due(lo) <= now < Due(hi)
    // The binary search keeps Due(lo) <= now < Due(hi), so hi is the first byte not yet due.
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        (Due(mid) <= now ? lo : hi) = mid;
    }
    return hi - sent;
}

void OutputQueue::Push(std::string bytes, const Pacing& pacing, Clock::time_point now, Kind kind)
{
    if (bytes.empty())
        return;
    Piece piece;
    // A new piece begins when the previous last byte is due, or now if that is later, so the
    // pacing continues across replies.
    piece.base = pieces_.empty() ? now : std::max(now, lastDue_);
    piece.pacing = pacing;
    piece.kind = kind;
    piece.bytes = std::move(bytes);
    lastDue_ = piece.Due(piece.bytes.size() - 1);
    held_ += piece.bytes.size();
    pieces_.push_back(std::move(piece));
    DropOverLimit();
}

void OutputQueue::DropOverLimit()
{
    // The piece on the line stays whole, and so do the newest and streamed
    // text: the oldest of the others goes first.
    std::size_t victim = pieces_.front().sent > 0 ? 1 : 0;
    while (held_ > limit_) {
        // Stream pieces are skipped, and the last piece is never dropped.
        while (victim + 1 < pieces_.size() && pieces_[victim].kind == Kind::Stream)
            ++victim;
        if (victim + 1 >= pieces_.size())
            return;
        const auto it = pieces_.begin() + static_cast<std::ptrdiff_t>(victim);
        held_ -= it->bytes.size();
        dropped_.bytes += it->bytes.size();
        dropped_.replies += it->kind == Kind::Reply ? 1 : 0;
        pieces_.erase(it);
    }
}

std::string OutputQueue::Contents() const
{
    std::string out;
    out.reserve(held_);
    for (const Piece& p : pieces_)
        out.append(p.bytes, p.sent);
    return out;
}

std::optional<OutputQueue::Clock::time_point> OutputQueue::NextDue() const
{
    if (pieces_.empty())
        return std::nullopt;
    const Piece& p = pieces_.front();
    return p.Due(p.sent);
}

std::size_t OutputQueue::Gather(Clock::time_point now, std::vector<iovec>& out, std::size_t maxBytes,
                                std::size_t maxSpans) const
{
    std::size_t total = 0, spans = 0;
    for (const Piece& p : pieces_) {
        if (total >= maxBytes || spans >= maxSpans)
            break;
        // Each span is capped by the byte budget left in this call.
        const std::size_t due = std::min(p.DueCount(now), maxBytes - total);
        if (due == 0)
            break;
        out.push_back({const_cast<char*>(p.bytes.data() + p.sent), due});
        total += due;
        ++spans;
        // The pieces behind one that is not all due are not due either.
        if (p.sent + due < p.bytes.size())
            break;
    }
    return total;
}

void OutputQueue::Consume(std::size_t count)
{
    while (count > 0 && !pieces_.empty()) {
        Piece& p = pieces_.front();
        // A short write may end inside a piece; sent keeps the position, so the rest is gathered
        // next time.
        const std::size_t k = std::min(count, p.bytes.size() - p.sent);
        p.sent += k;
        held_ -= k;
        count -= k;
        if (p.sent == p.bytes.size())
            pieces_.pop_front();
    }
}

void OutputQueue::Clear()
{
    pieces_.clear();
    held_ = 0;
}

OutputQueue::Dropped OutputQueue::TakeDropped()
{
    const Dropped d = dropped_;
    dropped_ = {};
    return d;
}

}  // namespace rzk::sim
