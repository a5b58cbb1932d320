/*
 * Puts an additive byte checksum, written as two uppercase hex digits, on outgoing text and checks
 * it on received text. Received text is first collected from each "$" to the following LF.
 * VerifyFrame then compares the last two characters with the checksum of Body, and VersionText
 * reads its answer through the same Body.
 */
#include "protocol/frame.h"

#include "protocol/bytes.h"

namespace rzk {

std::uint8_t Checksum(std::string_view text)
{
    std::uint8_t sum = 0;
    for (const char c : text)
        sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(c));
    return sum;
}

std::string HexByte(std::uint8_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    return {digits[value >> 4], digits[value & 0x0F]};
}

std::string AddChecksum(std::string_view text)
{
    std::string out(text);
    out += HexByte(Checksum(text));
    out += '\n';
    return out;
}

std::string NestSensorCommand(std::string_view inner)
{
    std::string out = "!";
    out += inner;
    out += HexByte(Checksum(inner));
    out += '\r';
    return out;
}

std::string CollectFrame(std::string_view buffer)
{
    std::string out;
    bool collecting = false;
    for (const char c : buffer) {
        // The "$" itself is collected, because it sets the flag before the append below, so a
        // frame's checksum covers its "$" too.
        if (c == '$')
            collecting = true;
        else if (c == '\n') {
            collecting = false;
            continue;
        }
        if (collecting)
            out += c;
    }
    return out;
}

bool VerifyFrame(std::string_view collected)
{
    if (collected.size() < 2)
        return false;
    return collected.substr(collected.size() - 2) == HexByte(Checksum(Body(collected)));
}

std::string_view Body(std::string_view frame)
{
    return frame.substr(0, frame.size() >= 2 ? frame.size() - 2 : 0);
}

std::string VersionText(std::string_view frame)
{
    std::string_view body = Body(frame);
    if (!body.empty() && body.back() == '\0')
        body.remove_suffix(1);
    return Tail(body, 6);
}

}  // namespace rzk
