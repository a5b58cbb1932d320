#pragma once
// What every fuzz target shares: the check that stops the fuzzer on a broken
// promise, and a reader that takes values from the fuzzer's input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace rzk::fuzz {

// A promise of the code under test that does not hold: print what and where,
// then trap, so libFuzzer saves the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line, const std::string& detail)
{
    std::fprintf(stderr, "\n==fuzz== check failed: %s\n==fuzz== at %s:%d\n", what, file, line);
    if (!detail.empty())
        std::fprintf(stderr, "==fuzz== %s\n", detail.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

// Bytes as C escapes, for the messages of failed checks.
inline std::string Show(std::string_view bytes)
{
    std::string out = "\"";
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
    }
    return out + "\"";
}

#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::rzk::fuzz::Fail(#cond, __FILE__, __LINE__, std::string());                                               \
    } while (0)

#define FUZZ_CHECK_MSG(cond, detail)                                                                                   \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            ::rzk::fuzz::Fail(#cond, __FILE__, __LINE__, (detail));                                                    \
    } while (0)

// Reads values from the front of the fuzzer's input; past its end every
// read gives zeros / empty text, so a target never needs to count.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return pos_ >= size_; }
    std::size_t Left() const { return pos_ < size_ ? size_ - pos_ : 0; }

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }

    template <typename T> T Int()
    {
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value = static_cast<T>((static_cast<unsigned long long>(value) << 8) | Byte());
        return value;
    }

    // A text of a length taken from the input (at most max bytes): the
    // length is one byte, two (high first) when max is above 255.
    std::string Text(std::size_t max = 64)
    {
        const std::size_t length = max > 255 ? Int<std::uint16_t>() : Byte();
        return Bytes(length % (max + 1));
    }

    std::string Bytes(std::size_t count)
    {
        const std::size_t n = count < Left() ? count : Left();
        std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }

    // Exactly count bytes: what is left, padded with "0" (a checksum place
    // that must not run short).
    std::string Fixed(std::size_t count)
    {
        std::string out = Bytes(count);
        out.resize(count, '0');
        return out;
    }

    // Everything that is left.
    std::string Rest() { return Bytes(Left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace rzk::fuzz
