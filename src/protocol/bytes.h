#pragma once
// Safe 1-based position reads on byte strings. Device replies are untrusted:
// every read of a reply position goes through these, so no read ever leaves
// the string whatever its length.
#include <cstddef>
#include <string>
#include <string_view>

namespace rzk {

// The character at 1-based position pos, or NUL when pos lies outside the text.
inline char CharAt(std::string_view text, long long pos)
{
    if (pos < 1 || static_cast<unsigned long long>(pos) > text.size())
        return '\0';
    return text[static_cast<std::size_t>(pos - 1)];
}

// count characters from 1-based position pos, clamped to the text: empty when
// pos lies outside it, shortened when the range runs past the end.
// Defined for every argument: no arithmetic here can overflow.
inline std::string SubStr(std::string_view text, long long pos, long long count)
{
    if (count <= 0 || pos > static_cast<long long>(text.size()))
        return {};
    auto wanted = static_cast<unsigned long long>(count);
    if (pos < 1) {
        // The part before position 1 does not exist: 1 - pos characters of
        // the range fall there (computed unsigned, so even the lowest pos fits).
        const unsigned long long before = 1ULL - static_cast<unsigned long long>(pos);
        if (before >= wanted)
            return {};
        wanted -= before;
        pos = 1;
    }
    const auto start = static_cast<std::size_t>(pos - 1);
    return std::string(text.substr(start, static_cast<std::size_t>(wanted)));
}

// Everything from 1-based position pos to the end (empty past the end).
inline std::string Tail(std::string_view text, long long pos)
{
    if (pos < 1)
        pos = 1;
    return SubStr(text, pos, static_cast<long long>(text.size()) + 1);
}

inline bool Contains(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

}  // namespace rzk
