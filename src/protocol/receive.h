#pragma once
// Receive assembly: what the quiet-timer event does with the receive buffer,
// the bounded receive buffer itself and the initial read sequence. Plain C++ on
// byte strings; the main window wires it to the port and the timer.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rzk {

// What the receive buffer holds when the line has been quiet, by the first
// test that matches, in this order.
enum class BufferKind {
    Probe,         // contains "at+gmm": empty the buffer, answer "DEDAV"
    Confirmation,  // contains "$DEDAV": empty the buffer, log the connection, start the initial reads
    Frame,         // contains "$RZ" or "$~": verify and dispatch, then empty the buffer
    Nothing,       // none of these: keep the text in front of whatever arrives next
};

BufferKind ClassifyBuffer(std::string_view buffer);

// The handshake answer to the device's probe (SendCommand frames it).
inline constexpr std::string_view kProbeAnswer = "DEDAV";

// The request of the initial read sequence for a counter value: 0 "!RZSV"
// (version), 1 "!RZSr" (mode), 2 "!RZSf" (telephone numbers), 3 and above
// "!RZSc" (attached devices). A negative value counts as 0.
std::string InitialRequest(int counter);

// The frame text of a buffer (CollectFrame) when its checksum holds, otherwise
// nothing: the caller logs the mismatch.
std::optional<std::string> VerifiedFrame(std::string_view buffer);

// Bounds of the receive buffer. Text that never forms a frame (noise, a
// device talking without pause) must not grow memory without limit: once the
// buffer passes kReceiveBufferCap bytes, only its recent tail is kept.
inline constexpr std::size_t kReceiveBufferCap = 64 * 1024;
inline constexpr std::size_t kReceiveBufferTail = 16 * 1024;
// How far back from the end a "$" may lie and still be kept with the tail.
inline constexpr std::size_t kReceiveBufferFrameReach = 32 * 1024;

// Appends a received chunk to the buffer. When the buffer then exceeds the cap
// it is cut to its last kReceiveBufferTail bytes; when the tail holds no "$"
// but the last "$" lies within the last kReceiveBufferFrameReach bytes, the
// cut moves back to that "$", so a long frame being received is kept whole. After a cut
// the buffer is never larger than kReceiveBufferFrameReach, so cutting costs
// amortised constant time per byte.
void AppendToBuffer(std::string& buffer, std::string_view chunk);

}  // namespace rzk
