// The small helpers every parser stands on, each against a plain reference:
// the position helpers of bytes.h (any position and count, the lowest and
// highest included), number conversion (convert.h), the frame layer
// (frame.h: checksum, framing, collection, verification), the initial
// requests and buffer classification (receive.h) and the clock text (clock.h).
//
// Input: byte 0 picks the helper, the rest are its arguments.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "protocol/bytes.h"
#include "protocol/clock.h"
#include "protocol/convert.h"
#include "protocol/frame.h"
#include "protocol/receive.h"

namespace {

using namespace rzk;
using fuzz::Reader;
using fuzz::Show;

// A position or count: the extremes and the text's own edges as often as
// any other value.
long long Position(Reader& in, std::size_t size)
{
    const auto n = static_cast<long long>(size);
    switch (in.Byte() % 12) {
    case 0:
        return LLONG_MIN;
    case 1:
        return LLONG_MIN + 1;
    case 2:
        return LLONG_MAX;
    case 3:
        return LLONG_MAX - 1;
    case 4:
        return 0;
    case 5:
        return 1;
    case 6:
        return n;
    case 7:
        return n + 1;
    case 8:
        return -1;
    case 9:
        return static_cast<signed char>(in.Byte());
    default:
        return in.Int<long long>();
    }
}

void CheckPositions(Reader& in)
{
    const std::string text = in.Text(40);
    const long long pos = Position(in, text.size());
    const long long count = Position(in, text.size());
    const auto size = static_cast<__int128>(text.size());

    // CharAt: the character at pos, NUL outside.
    const char at = pos >= 1 && pos <= size ? text[static_cast<std::size_t>(pos - 1)] : '\0';
    FUZZ_CHECK(CharAt(text, pos) == at);

    // SubStr: the part of positions [pos, pos + count) that lies in the text.
    std::string sub;
    if (count > 0) {
        const __int128 first = pos < 1 ? 1 : static_cast<__int128>(pos);
        __int128 end = static_cast<__int128>(pos) + count;  // one past the last
        if (end > size + 1)
            end = size + 1;
        if (first <= size && end > first)
            sub = text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(end - first));
    }
    FUZZ_CHECK_MSG(SubStr(text, pos, count) == sub,
                   Show(text) + " " + std::to_string(pos) + " " + std::to_string(count));

    // Tail: from pos (at least 1) to the end.
    const std::string tail = pos <= 1     ? text
                             : pos > size ? std::string()
                                          : text.substr(static_cast<std::size_t>(pos - 1));
    FUZZ_CHECK(Tail(text, pos) == tail);

    const std::string what = in.Text(4);
    FUZZ_CHECK(Contains(text, what) == (text.find(what) != std::string::npos));
}

void CheckConversion(Reader& in)
{
    const std::string text = in.Text(24);
    // Blanks, an optional sign, at least one digit, nothing else, in 32 bits.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    bool ok = i < text.size();
    __int128 n = 0;
    for (; ok && i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            ok = false;
        else if (n <= static_cast<__int128>(INT_MAX) + 1)
            n = n * 10 + (text[i] - '0');
    }
    if (negative)
        n = -n;
    ok = ok && n >= INT_MIN && n <= INT_MAX;

    int value = 12345;
    FUZZ_CHECK_MSG(TryStrToInt(text, value) == ok, Show(text));
    if (ok)
        FUZZ_CHECK(value == static_cast<int>(n));
    else
        FUZZ_CHECK(value == 12345);  // left as it was
    try {
        FUZZ_CHECK(StrToInt(text) == value && ok);
    } catch (const EConvertError& e) {
        FUZZ_CHECK(!ok && e.Text() == text);
        FUZZ_CHECK(std::string(e.what()) == EConvertError::MessageFor(text).c_str());
    }

    // Every int written in decimal converts back.
    const int any = in.Int<int>();
    int back = 0;
    FUZZ_CHECK(TryStrToInt(std::to_string(any), back) && back == any);
    if (any != INT_MIN) {
        const int magnitude = any < 0 ? -any : any;
        FUZZ_CHECK(TryStrToInt("  +" + std::to_string(magnitude), back) && back == magnitude);
    }
}

std::string CollectReference(std::string_view buffer)
{
    std::string out;
    bool collecting = false;
    for (const char c : buffer) {
        if (c == '\n')
            collecting = false;
        else if (c == '$' || collecting) {
            collecting = true;
            out += c;
        }
    }
    return out;
}

void CheckFrames(Reader& in)
{
    const std::string text = in.Text(48);
    unsigned sum = 0;
    for (const char c : text)
        sum += static_cast<unsigned char>(c);
    FUZZ_CHECK(Checksum(text) == static_cast<std::uint8_t>(sum % 256));
    const std::string hex = HexByte(Checksum(text));
    static const char digits[] = "0123456789ABCDEF";
    FUZZ_CHECK(hex.size() == 2 && hex[0] == digits[(sum % 256) / 16] && hex[1] == digits[sum % 16]);
    FUZZ_CHECK(AddChecksum(text) == text + hex + "\n");
    FUZZ_CHECK(NestSensorCommand(text) == "!" + text + hex + "\r");

    // Collection and verification of what arrived.
    const std::string collected = CollectFrame(text);
    FUZZ_CHECK_MSG(collected == CollectReference(text), Show(text));
    const bool verifies =
        collected.size() >= 2 && collected.substr(collected.size() - 2) ==
                                     HexByte(Checksum(std::string_view(collected).substr(0, collected.size() - 2)));
    FUZZ_CHECK(VerifyFrame(collected) == verifies);
    const std::optional<std::string> verified = VerifiedFrame(text);
    FUZZ_CHECK(verified.has_value() == verifies && (!verified || *verified == collected));

    // A frame text without LF, framed, is received whole: it verifies and
    // comes back as it was sent, with its checksum.
    std::string frame = "$";
    for (const char c : text)
        if (c != '\n')
            frame += c;
    const std::string sent = AddChecksum(frame);
    FUZZ_CHECK(CollectFrame(sent) == sent.substr(0, sent.size() - 1));
    FUZZ_CHECK(VerifiedFrame(sent) == sent.substr(0, sent.size() - 1));
    // Noise in front that holds no "$" does not spoil it.
    std::string noise = in.Text(8);
    std::erase(noise, '$');
    FUZZ_CHECK(VerifiedFrame(noise + sent) == sent.substr(0, sent.size() - 1));
}

void CheckReceiveHelpers(Reader& in)
{
    const int counter = in.Int<int>();
    const std::string request = InitialRequest(counter);
    FUZZ_CHECK(request == (counter <= 0 ? "!RZSV" : counter == 1 ? "!RZSr" : counter == 2 ? "!RZSf" : "!RZSc"));

    const std::string buffer = in.Text(48);
    const BufferKind kind = ClassifyBuffer(buffer);
    const auto has = [&](const char* what) { return buffer.find(what) != std::string::npos; };
    const BufferKind expected = has("at+gmm")             ? BufferKind::Probe
                                : has("$DEDAV")           ? BufferKind::Confirmation
                                : has("$RZ") || has("$~") ? BufferKind::Frame
                                                          : BufferKind::Nothing;
    FUZZ_CHECK(kind == expected);
}

void CheckClock(Reader& in)
{
    const bool timeOnly = in.Bool();
    LocalTime t;
    if (in.Bool()) {
        // Any fields at all: the text is made without fault.
        t = {in.Int<int>(), in.Int<int>(), in.Int<int>(), in.Int<int>(), in.Int<int>(), in.Int<int>()};
        ClockText(timeOnly, t);
        return;
    }
    // A clock's own fields: twelve (six) digits that read back.
    t.year = 1000 + in.Int<std::uint16_t>() % 9000;
    t.month = 1 + in.Byte() % 12;
    t.day = 1 + in.Byte() % 31;
    t.hour = in.Byte() % 24;
    t.minute = in.Byte() % 60;
    t.second = in.Byte() % 60;
    const std::string text = ClockText(timeOnly, t);
    FUZZ_CHECK_MSG(text.size() == (timeOnly ? 6u : 12u), text);
    for (const char c : text)
        FUZZ_CHECK(c >= '0' && c <= '9');
    const auto two = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const std::size_t p = timeOnly ? 0 : 6;
    FUZZ_CHECK(two(p) == t.hour && two(p + 2) == t.minute && two(p + 4) == t.second);
    if (!timeOnly)
        FUZZ_CHECK(two(0) == t.year % 100 && two(2) == t.month && two(4) == t.day);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    switch (in.Byte() % 5) {
    case 0:
        CheckPositions(in);
        break;
    case 1:
        CheckConversion(in);
        break;
    case 2:
        CheckFrames(in);
        break;
    case 3:
        CheckReceiveHelpers(in);
        break;
    default:
        CheckClock(in);
        break;
    }
    return 0;
}
