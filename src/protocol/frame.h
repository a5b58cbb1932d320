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

// A frame without its two checksum characters (empty for a shorter one):
// what the answer says, read by position from its "$".
std::string_view Body(std::string_view frame);

// "!RZSV": the request of the device's version text.
inline constexpr std::string_view kVersionRequest = "!RZSV";

// The version text of a "V" answer: its body from position 6 on, without the
// NUL the device ends it with ("$RZSVРЗК65 v3.05\0" + checksum gives "РЗК65
// v3.05"). The caller has checked the code letter.
std::string VersionText(std::string_view frame);

}  // namespace rzk
