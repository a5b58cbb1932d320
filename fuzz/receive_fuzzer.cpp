// The receive path: bytes from the port, in chunks the input chooses, go
// through the receive buffer (AppendToBuffer), the quiet-timer classification
// (ClassifyBuffer), the frame check (VerifiedFrame) and the dispatch
// (HandleReply / HandleSensorReply) into the parsers the windows run, as the
// link does it; under the active window number, decimal-point position and PC
// clock the input gives.
//
// Input:
//   byte 0   flags: bit 0 "framed": the payload is frame texts, one a line,
//            each given its checksum and LF by AddChecksum (so mutated
//            replies still pass the checksum and reach the parsers);
//            bit 1: the quiet timer fires only once, at the end
//   byte 1   active settings window: 0-4, then -1 and 5 (no such window)
//   byte 2   decimal-point position: -1 (not read yet), 0-4, 5
//   byte 3-4 PC clock hour and minute (for the device clock check of "T")
//   payload  the bytes received (or, framed, the frame texts)
//   plan     n bytes, one per chunk: bits 0-5 length - 1, bit 6 the quiet
//            timer fires after the chunk (bit 7 unused); the byte FF (once
//            per input) receives its 64-byte chunk over and over, 4 KiB at a
//            time, until the buffer has passed its cap (not with
//            RZK_FUZZ_NO_FLOOD set)
//   n        the last byte (modulo 33); what the plan leaves is one chunk
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "protocol/bytes.h"
#include "protocol/clock.h"
#include "protocol/convert.h"
#include "protocol/dispatch.h"
#include "protocol/frame.h"
#include "protocol/receive.h"
#include "window_context.h"

namespace {

using namespace rzk;
using rzk::fuzz::Show;

LocalTime g_now;
// The flood (plan byte FF) costs a hundred replies: a long run that has
// covered it may go on without it (RZK_FUZZ_NO_FLOOD=1).
bool g_flood = true;

constexpr int kWindows[] = {kMainWindow, kFtpWindow, kWellWindow, kDrainageWindow, kSixWellWindow, -1, 5};
constexpr int kPoints[] = {-1, 0, 1, 2, 3, 4, 5};

// The link's receive side: the buffer and what its quiet timer does.
class Link {
public:
    fuzz::WindowContext ctx;

    void Receive(std::string_view chunk)
    {
        const std::size_t before = buffer_.size();
        const bool cuts = before + chunk.size() > kReceiveBufferCap;
        std::string whole;
        if (cuts)
            whole = buffer_ + std::string(chunk);
        AppendToBuffer(buffer_, chunk);
        if (!cuts) {
            FUZZ_CHECK(buffer_.size() == before + chunk.size());
            FUZZ_CHECK(buffer_.compare(before, std::string::npos, chunk) == 0);
            return;
        }
        // Cut: a tail of what arrived, never larger than the frame reach,
        // with the last "$" kept when it lies within that reach.
        FUZZ_CHECK(buffer_.size() >= kReceiveBufferTail && buffer_.size() <= kReceiveBufferFrameReach);
        FUZZ_CHECK(std::memcmp(whole.data() + whole.size() - buffer_.size(), buffer_.data(), buffer_.size()) == 0);
        const void* dollar = memrchr(whole.data(), '$', whole.size());
        const std::size_t fromEnd =
            dollar ? whole.size() - static_cast<std::size_t>(static_cast<const char*>(dollar) - whole.data()) : 0;
        if (dollar && fromEnd <= kReceiveBufferFrameReach)
            FUZZ_CHECK(buffer_.size() >= fromEnd);
    }

    void QuietTimer()
    {
        const bool probe = Contains(buffer_, "at+gmm");
        const bool confirmation = Contains(buffer_, "$DEDAV");
        const bool frame = Contains(buffer_, "$RZ") || Contains(buffer_, "$~");
        switch (ClassifyBuffer(buffer_)) {
        case BufferKind::Probe:
            FUZZ_CHECK(probe);
            buffer_.clear();
            ctx.SendCommand(std::string(kProbeAnswer));
            break;
        case BufferKind::Confirmation:
            FUZZ_CHECK(!probe && confirmation);
            buffer_.clear();
            ctx.initialRequestCounter = 0;
            ctx.SendNextInitialRequest();
            break;
        case BufferKind::Frame: {
            FUZZ_CHECK(!probe && !confirmation && frame);
            std::string taken;
            taken.swap(buffer_);
            Dispatch(taken);
            break;
        }
        case BufferKind::Nothing:
            FUZZ_CHECK(!probe && !confirmation && !frame);
            break;
        }
    }

private:
    void Dispatch(const std::string& buffer)
    {
        const std::optional<std::string> frame = VerifiedFrame(buffer);
        // (Collected once more only for a buffer of reply size: after a
        // device talking past the cap it would cost more than the rest.)
        if (buffer.size() <= 4096) {
            const std::string collected = CollectFrame(buffer);
            FUZZ_CHECK(frame.has_value() == VerifyFrame(collected));
            FUZZ_CHECK(!frame || *frame == collected);
        }
        if (!frame)
            return;
        FUZZ_CHECK_MSG(frame->size() >= 3 && frame->front() == '$', Show(*frame));
        FUZZ_CHECK(frame->find('\n') == std::string::npos);
        FUZZ_CHECK(frame->substr(frame->size() - 2) ==
                   HexByte(Checksum(std::string_view(*frame).substr(0, frame->size() - 2))));
        // A reply field that is no number stops that reply only.
        try {
            HandleReply(*frame, ctx);
        } catch (const EConvertError& e) {
            // The message names the text (as far as a C string carries it).
            FUZZ_CHECK(std::string(e.what()) == EConvertError::MessageFor(e.Text()).c_str());
        }
    }

    std::string buffer_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Clock::SetSource([] { return g_now; });
    g_flood = std::getenv("RZK_FUZZ_NO_FLOOD") == nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    const std::uint8_t flags = data[0];
    const bool framed = (flags & 1) != 0;
    const bool quietOnlyAtEnd = (flags & 2) != 0;

    Link link;
    link.ctx.shared.activeWindow = kWindows[data[1] % 7];
    link.ctx.shared.decimalPoint = kPoints[data[2] % 7];
    g_now = LocalTime{2026, 12, 12, data[3] % 24, data[4] % 60, 30};

    std::size_t planSize = data[size - 1] % 33;
    if (planSize > size - 6)
        planSize = size - 6;
    const std::uint8_t* plan = data + size - 1 - planSize;
    const std::string_view payload(reinterpret_cast<const char*>(data + 5), size - 6 - planSize);

    std::string stream;
    if (framed) {
        std::size_t start = 0;
        while (start <= payload.size()) {
            std::size_t end = payload.find('\n', start);
            if (end == std::string_view::npos)
                end = payload.size();
            if (end > start)
                stream += AddChecksum(payload.substr(start, end - start));
            start = end + 1;
        }
    } else {
        stream = std::string(payload);
    }

    std::size_t at = 0;
    bool repeated = false;
    for (std::size_t p = 0; p < planSize && at < stream.size(); ++p) {
        const std::size_t length = std::min<std::size_t>((plan[p] & 0x3F) + 1, stream.size() - at);
        const std::string_view chunk = std::string_view(stream).substr(at, length);
        at += length;
        if (plan[p] == 0xFF && !repeated && g_flood) {
            // A device talking without pause: the buffer passes its cap.
            repeated = true;
            std::string block;
            while (block.size() < 4096)
                block += chunk;
            for (std::size_t n = kReceiveBufferCap / block.size() + 2; n > 0; --n)
                link.Receive(block);
            continue;
        }
        link.Receive(chunk);
        if ((plan[p] & 0x40) != 0 && !quietOnlyAtEnd)
            link.QuietTimer();
    }
    if (at < stream.size())
        link.Receive(std::string_view(stream).substr(at));
    link.QuietTimer();

    const int point = link.ctx.shared.decimalPoint;
    FUZZ_CHECK(point >= -1 && point <= 5);
    return 0;
}
