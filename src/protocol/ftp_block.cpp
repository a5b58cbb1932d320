/*
 * Maps the "ftp" block and the transfer modes between texts and wire strings. Both the reply parse
 * and the write walk kFtpTags through its member pointers, so the table's order is the write
 * order. The mode helpers build and read the four digits by position.
 */
#include "protocol/ftp_block.h"

#include "protocol/bytes.h"
#include "protocol/frame.h"
#include "protocol/tagged_block.h"

namespace rzk {

FtpTexts ParseFtpReply(std::string_view frame)
{
    FtpTexts t;
    for (const auto& tag : kFtpTags)
        t.*tag.text = TagValue(frame, tag.name);
    return t;
}

std::string FtpWriteCommand(const FtpTexts& texts)
{
    BlockWriter writer(kFtpBlock);
    for (const auto& tag : kFtpTags) {
        const auto& value = texts.*tag.text;
        writer.Add(tag.name, value ? std::string_view(*value) : std::string_view());
    }
    return writer.Finish();
}

std::string TransferModesCommand(const std::array<int, 4>& modes)
{
    std::string command = "!RZCR";
    // Each mode is clamped to 0-9 so that it stays one digit: -2 gives "0" and 12 gives "9".
    for (const int mode : modes)
        command += static_cast<char>('0' + (mode < 0 ? 0 : mode > 9 ? 9 : mode));
    return command;
}

std::vector<int> TransferModeDigits(std::string_view frame)
{
    const std::string_view body = Body(frame);
    std::vector<int> digits;
    for (long long pos = 6; pos <= 9; ++pos) {
        const char c = CharAt(body, pos);
        if (c < '0' || c > '9')
            break;
        digits.push_back(c - '0');
    }
    return digits;
}

}  // namespace rzk
