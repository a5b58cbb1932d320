#pragma once
// Tagged settings blocks: the common syntax of the four settings windows'
// blocks ("ftp", "water", "brn", "options"), the level number encoding, the
// level edit masks, and the settings shared by all windows. Plain C++ on
// Windows-1251 byte strings; positions are 1-based as the device's layouts are.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "protocol/settings_file.h"

namespace rzk {

// ---- Block table -----------------------------------------------------------

struct BlockInfo {
    std::string_view name;  // used in the tags: "<water>" ... "</water>"
    int window;             // the active settings window number of its owner
};

inline constexpr std::string_view kFtpBlock = "ftp";
inline constexpr std::string_view kWaterBlock = "water";
inline constexpr std::string_view kDrainageBlock = "brn";
inline constexpr std::string_view kOptionsBlock = "options";

inline constexpr std::array<BlockInfo, 4> kBlocks{{
    {kFtpBlock, 1},
    {kWaterBlock, 2},
    {kDrainageBlock, 3},
    {kOptionsBlock, 4},
}};

// The block of a window number (empty for 0, the main window, and unknown numbers).
std::string_view BlockName(int window);
// The window number of a block name, −1 when there is no such block.
int BlockWindow(std::string_view name);

// ---- Shared settings -------------------------------------------------------

// The two values every window shares, owned by the main window: the active
// settings window number (which window receives the shared replies "f", "F",
// "r", "R"; never reset after a reply) and the decimal-point position of the
// level values (−1 until the sensor unit's analog channel 1 has been read,
// then 1..4, or 0 for a value without a point).
struct SharedSettings {
    int activeWindow = 0;
    int decimalPoint = -1;
};

// The decimal-point position of an upper sensor value as the sensor unit sends
// it (five characters, the first the sign or "0" for "+"): the position of "."
// within the four characters after the sign, 0 when none ("012.3" → 3,
// "+1.25" → 2, "01234" → 0). A short text counts what is there.
int DecimalPointOf(std::string_view upperValue);

// ---- Read and write --------------------------------------------------------

// "<" + field + ">", "</" + block + ">".
std::string Tag(std::string_view field);
std::string EndTag(std::string_view block);

// "!RZCf<" + block + ">".
std::string BlockReadRequest(std::string_view block);

// A block write: "!RZCF<block>", then for every field in order its tag, its
// value and one CR, then "</block>" with nothing after it (SendCommand adds
// the checksum). A value is one line: CR and LF inside it are dropped, as
// either would end the value or the frame on the device.
class BlockWriter {
public:
    explicit BlockWriter(std::string_view block);
    BlockWriter& Add(std::string_view field, std::string_view value);
    std::string Finish() const;

private:
    std::string block_;
    std::string text_;
};

std::string BuildBlockWrite(std::string_view block, const std::vector<std::pair<std::string, std::string>>& fields);
// The same from a block's wire values (WaterFields, DrainageFields, OptionsFields).
std::string BlockWriteCommand(std::string_view block, const std::vector<SettingsField>& fields);

// ---- Reading values --------------------------------------------------------

// The 1-based position of the first occurrence of a field's tag in the text,
// 0 when absent. The tag is matched whole: "<level>" is not found in "<levels>".
long long FindTag(std::string_view text, std::string_view field);

// The value that begins at 1-based position start: the characters up to, not
// including, the first CR at or after start, or to the end of the text. A
// start beyond the end gives an empty value; a start before 1 counts as 1.
std::string ExtractTagValue(std::string_view text, long long start);

// The value of the first occurrence of a field's tag, nothing when the tag is
// absent (the caller leaves its field as it is).
std::optional<std::string> TagValue(std::string_view text, std::string_view field);

// Repeated tags: the value of the first occurrence, and the text is consumed
// up to and including the CR that ended the value (to the end when none
// did), so the next call finds the next occurrence. Nothing (text unchanged)
// when the tag is absent.
std::optional<std::string> TakeTagValue(std::string& text, std::string_view field);

// A parsed settings block: its texts, and whether the frame carried any of
// the block's field tags at all. A write confirmation that carries none (a
// bare "$RZCFY") has nothing to show: its window keeps its controls.
template <typename Texts> struct BlockReply {
    Texts texts;
    bool anyField = false;
};

// A reply read by a block table whose tags stand once each, anywhere in the
// frame: apply(tag, value) for every tag found (its first occurrence), in
// table order. True when any was found.
template <typename Tags, typename Apply> bool ReadBlockTags(std::string_view frame, const Tags& tags, Apply apply)
{
    bool any = false;
    for (const auto& tag : tags)
        if (const auto value = TagValue(frame, tag.name)) {
            any = true;
            apply(tag, *value);
        }
    return any;
}

// A reply read from left to right by a block table whose tags follow in its
// order (the drainage block): each tag, up to its maxCount times, taken with
// TakeTagValue, so a field is found only behind every field found before it:
// apply(tag, value) for each. True when any was found.
template <typename Tags, typename Apply> bool TakeBlockTags(std::string_view frame, const Tags& tags, Apply apply)
{
    std::string rest(frame);
    bool any = false;
    for (const auto& tag : tags)
        for (int k = 0; k < tag.maxCount; ++k) {
            const auto value = TakeTagValue(rest, tag.name);
            if (!value)
                break;
            any = true;
            apply(tag, *value);
        }
    return any;
}

// Element n (1-based) of a ";"-separated list. "0" for a list without any
// ";"; an n beyond the last element gives the last one (after a trailing
// ";" that is the empty element: "5;" gives "5" for n = 1, "" for n = 2).
std::string ListElement(std::string_view list, int n);

// Texts joined by ";", in order (the level lists of the well-control and
// six-well blocks).
std::string JoinList(const std::array<std::string, 6>& items);

// ---- Level numbers ---------------------------------------------------------

// A level edit's digits to the wire: the whole number in decimal with one "0"
// appended ("045" → "450", "000" → "00"). Leading blanks are allowed; anything
// else that is not a whole number (empty, a blank inside) raises EConvertError.
std::string LevelToWire(std::string_view digits);

// A wire level back to the edit's digits: the last character dropped, then
// padded with zeros to three characters when one or two remain ("1230" →
// "123", "50" → "005", "00" → "000"); "0" and the empty value give empty.
std::string LevelFromWire(std::string_view value);

// The two windows whose level edits take masks by the decimal-point position.
enum class LevelColumn { Well, Drainage };

// ",999;0;*", "9,99;0;*", "99,9;0;*" for positions 1-3; at 4 "9999,;0;*"
// (well control) or "999,;0;*" (drainage); "9999;0;*" for any other position.
std::string LevelEditMask(int position, LevelColumn column);

}  // namespace rzk
