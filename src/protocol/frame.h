#pragma once
// The frame layer on byte strings: checksums, outgoing frames, collection and
// verification of received frames.
#include <cstdint>
#include <string>
#include <string_view>

namespace rzk {

// Sum of the byte values modulo 256 (unsigned: bytes from 0x80 up count as
// 128..255).
std::uint8_t Checksum(std::string_view text);

// Two uppercase hexadecimal digits.
std::string HexByte(std::uint8_t value);

// text + its two-digit checksum + LF.
std::string AddChecksum(std::string_view text);

// A sensor-unit command nested for sending through SendCommand: "!" + inner +
// inner checksum + CR. SendCommand adds the outer checksum and LF.
std::string NestSensorCommand(std::string_view inner);

// The frame text of a receive buffer: every character from a "$" up to the
// next LF (which is not collected); several such stretches are joined.
std::string CollectFrame(std::string_view buffer);

// True when the last two characters of a collected frame are the uppercase
// hex checksum of everything before them.
bool VerifyFrame(std::string_view collected);

}  // namespace rzk
