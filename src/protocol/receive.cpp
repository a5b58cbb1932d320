/*
 * Decides what the quiet-timer handler does with the receive buffer, chooses each initial read
 * request and keeps the buffer bounded. ClassifyBuffer runs its tests in a fixed order, so a
 * buffer holding both a probe and a frame counts as a probe.
 */
#include "protocol/receive.h"

#include "protocol/bytes.h"
#include "protocol/frame.h"

namespace rzk {

BufferKind ClassifyBuffer(std::string_view buffer)
{
    if (Contains(buffer, "at+gmm"))
        return BufferKind::Probe;
    if (Contains(buffer, "$DEDAV"))
        return BufferKind::Confirmation;
    if (Contains(buffer, "$RZ") || Contains(buffer, "$~"))
        return BufferKind::Frame;
    return BufferKind::Nothing;
}

std::string InitialRequest(int counter)
{
    switch (counter) {
    case 1:
        return "!RZSr";
    case 2:
        return "!RZSf";
    default:
        return counter <= 0 ? std::string(kVersionRequest) : "!RZSc";
    }
}

std::optional<std::string> VerifiedFrame(std::string_view buffer)
{
    std::string collected = CollectFrame(buffer);
    if (!VerifyFrame(collected))
        return std::nullopt;
    return collected;
}

void AppendToBuffer(std::string& buffer, std::string_view chunk)
{
    buffer.append(chunk);
    if (buffer.size() <= kReceiveBufferCap)
        return;
    std::size_t cut = buffer.size() - kReceiveBufferTail;
    const std::size_t reach = buffer.size() - kReceiveBufferFrameReach;
    const std::size_t dollar = buffer.rfind('$');
    // Example: a 70000-byte buffer cuts at 53616 by default. A last "$" at 45000 lies within the
    // reach, which starts at 37232, so the cut moves back to it.
    if (dollar != std::string::npos && dollar < cut && dollar >= reach)
        cut = dollar;
    buffer.erase(0, cut);
}

}  // namespace rzk
