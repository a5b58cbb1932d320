#include "protocol/ftp_block.h"

#include "protocol/bytes.h"
#include "protocol/tagged_block.h"

namespace rzk {

FtpTexts ParseFtpReply(std::string_view frame)
{
    FtpTexts t;
    t.enable = TagValue(frame, "enable");
    t.period = TagValue(frame, "period");
    t.name = TagValue(frame, "name");
    t.host = TagValue(frame, "host");
    t.port = TagValue(frame, "port");
    t.profile = TagValue(frame, "profile");
    t.user = TagValue(frame, "user");
    t.pass = TagValue(frame, "pass");
    t.folder = TagValue(frame, "folder");
    return t;
}

std::string FtpWriteCommand(const FtpTexts& texts)
{
    const auto v = [](const std::optional<std::string>& value) -> std::string_view {
        return value ? std::string_view(*value) : std::string_view();
    };
    return BlockWriter("ftp")
        .Add("enable", v(texts.enable))
        .Add("period", v(texts.period))
        .Add("name", v(texts.name))
        .Add("folder", v(texts.folder))
        .Add("host", v(texts.host))
        .Add("port", v(texts.port))
        .Add("profile", v(texts.profile))
        .Add("user", v(texts.user))
        .Add("pass", v(texts.pass))
        .Finish();
}

std::string TransferModesCommand(const std::array<int, 4>& modes)
{
    std::string command = "!RZCR";
    for (const int mode : modes)
        command += static_cast<char>('0' + (mode < 0 ? 0 : mode > 9 ? 9 : mode));
    return command;
}

std::vector<int> TransferModeDigits(std::string_view frame)
{
    const std::string_view body = frame.substr(0, frame.size() >= 2 ? frame.size() - 2 : 0);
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
