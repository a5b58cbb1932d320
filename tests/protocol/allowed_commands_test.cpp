#include "protocol/allowed_commands.h"

#include <gtest/gtest.h>

namespace rzk {
namespace {

TEST(AllowedCommands, ReplyLineIsTheFrameWithoutItsChecksum)
{
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"$RZCu1START;STOP4F", "$RZCu1START;STOP"},
        {"$RZCU3STATUS1A", "$RZCU3STATUS"},
        {"$RZCu2A\rB\r7C", "$RZCu2A\rB\r"},  // line breaks of the device's text stay
        {"$RZCu", "$RZ"},                    // five characters: still a line
        {"$RZC", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [frame, line] : cases)
        EXPECT_EQ(AllowedCommandsLine(frame), line) << frame;
}

TEST(AllowedCommands, LineBecomesAWriteByItsFirstAndFifthCharacters)
{
    const std::pair<std::string, std::string> cases[] = {
        {"$RZCu1START;STOP", "!RZCU1START;STOP"},
        {"$RZCU1START", "!RZCU1START"},  // a write answer: only the "$"
        {"$RZCx1u", "!RZCx1u"},          // a "u" elsewhere stays
        {"#RZCu1", "#RZCU1"},            // no "$": the fifth character still changes
        {"$u", "!u"},
        {"", ""},
    };
    for (const auto& [line, write] : cases)
        EXPECT_EQ(AllowedCommandsWrite(line), write) << line;
}

}  // namespace
}  // namespace rzk
