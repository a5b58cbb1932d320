// The position helpers every parser relies on: defined for every argument,
// never reading outside the text.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "protocol/bytes.h"

namespace rzk::test {
namespace {

// Positions are 1-based, and the range pos to pos+count-1 is clipped to 1 to 6. {-1, 3} covers -1,
// 0 and 1, so only "$" remains, while {LLONG_MIN + 1, LLONG_MAX} ends at position -1 and gives
// nothing.
TEST(PositionHelpers, SubStrIsDefinedForEveryArgument)
{
    struct Case {
        long long pos;
        long long count;
        std::string expected;
    };
    const std::string text = "$RZSr1";
    const std::vector<Case> cases{
        {1, 3, "$RZ"},
        {5, 99, "r1"},
        {6, 1, "1"},
        {7, 1, ""},
        {0, 2, "$"},
        {-1, 3, "$"},
        {-2, 3, ""},
        {2, 0, ""},
        {2, -5, ""},
        {LLONG_MIN, LLONG_MAX, ""},
        {LLONG_MIN, 1, ""},
        {LLONG_MAX, 1, ""},
        {1, LLONG_MAX, text},
        {-3, LLONG_MAX, text},
        {LLONG_MIN + 1, LLONG_MAX, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubStr(text, c.pos, c.count), c.expected) << c.pos << ", " << c.count;
    EXPECT_EQ(Tail(text, 5), "r1");
    // Tail keeps the text from a 1-based position to the end. CharAt gives '\0' for any position
    // outside 1 to 6.
    EXPECT_EQ(Tail(text, LLONG_MIN), text);
    EXPECT_EQ(Tail(text, LLONG_MAX), "");
    EXPECT_EQ(CharAt(text, LLONG_MIN), '\0');
    EXPECT_EQ(CharAt(text, 6), '1');
    EXPECT_EQ(CharAt(text, 7), '\0');
}

}  // namespace
}  // namespace rzk::test
