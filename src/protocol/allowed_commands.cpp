/*
 * Builds the "u" read request, keeps a reply's body as a list line, and turns a line into a "U"
 * write.
 */
#include "protocol/allowed_commands.h"

#include "protocol/frame.h"

namespace rzk {

std::string AllowedCommandsRequest(int number)
{
    return "!RZCu" + std::to_string(number);
}

std::optional<std::string> AllowedCommandsLine(std::string_view frame)
{
    if (frame.size() < 5)
        return std::nullopt;
    return std::string(Body(frame));
}

std::string AllowedCommandsWrite(std::string line)
{
    if (!line.empty() && line[0] == '$')
        line[0] = '!';
    // In "$RZCu..." index 4 holds the reply letter.
    if (line.size() >= 5 && line[4] == 'u')
        line[4] = 'U';
    return line;
}

}  // namespace rzk
