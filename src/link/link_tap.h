#pragma once
// What the link hands to its traffic ring: every text it writes, every chunk
// the port delivers, and what the quiet timer found in the receive buffer.
// The ring records each call and hands it on to its follower (the traffic
// monitor while it is shown); without one it checks a single pointer.
#include <string_view>

#include "protocol/receive.h"

namespace rzk {

// Why the link wrote a text.
enum class SentKind {
    Command,      // SendCommand: a request, a chain step, a write
    Poll,         // the test window's poll (SendPollCommand)
    ProbeAnswer,  // "DEDAV", the answer to the device's "at+gmm" probe
};

class LinkTap {
public:
    virtual ~LinkTap() = default;
    // The bytes written to the port, as they went out (checksum and LF included).
    virtual void TapSent(std::string_view wire, SentKind kind) = 0;
    // A chunk of bytes as the port delivered it.
    virtual void TapReceived(std::string_view chunk) = 0;
    // The receive buffer when the line has gone quiet and the buffer holds the
    // probe, the handshake confirmation or a frame (checksumOk tells the
    // frame's verdict; it is false for the other two, which carry no checksum).
    virtual void TapQuiet(std::string_view buffer, BufferKind kind, bool checksumOk) = 0;
    // The quiet timer's work is done (the reply, if any, has been handled):
    // a moment when the link waits for nothing and the monitor can catch up
    // without holding back a reply.
    virtual void TapQuietDone() {}
};

}  // namespace rzk
