#pragma once

// The embedded catalogue: one block per language, each in the counted form that
// parse_translation_table reads, made at compile time from the readable tables in
// core/catalogue/translations so that a length can never be miscounted by hand.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace vumo::core::internal {

struct CatalogueText {
    std::string_view key;
    std::string_view text;
};

struct EmbeddedBlock {
    std::string_view locale;
    std::string_view bytes;
};

// The ten blocks, in the order of the language tags, lying back to back in read-only data.
std::span<EmbeddedBlock const> embedded_core_blocks();

constexpr size_t decimal_width(size_t n)
{
    size_t width = 1;
    while (n >= 10) {
        n /= 10;
        ++width;
    }
    return width;
}

constexpr size_t block_size(std::span<CatalogueText const> entries)
{
    size_t size = decimal_width(entries.size()) + 1;
    for (auto const& e : entries)
        size += decimal_width(e.key.size()) + 1 + decimal_width(e.text.size()) + 1 + e.key.size() + e.text.size();
    return size;
}

template<size_t Size> consteval std::array<char, Size> make_block(std::span<CatalogueText const> entries)
{
    std::array<char, Size> out {};
    size_t at = 0;
    auto put_number = [&](size_t n) {
        size_t const width = decimal_width(n);
        for (size_t i = width; i-- > 0;) {
            out[at + i] = static_cast<char>('0' + n % 10);
            n /= 10;
        }
        at += width;
    };
    auto put_text = [&](std::string_view text) {
        for (char c : text)
            out[at++] = c;
    };
    put_number(entries.size());
    out[at++] = ';';
    for (auto const& e : entries) {
        put_number(e.key.size());
        out[at++] = ',';
        put_number(e.text.size());
        out[at++] = ';';
        put_text(e.key);
        put_text(e.text);
    }
    return out;
}

template<size_t... Sizes>
consteval std::array<char, (Sizes + ...)> join_blocks(std::array<char, Sizes> const&... blocks)
{
    std::array<char, (Sizes + ...)> out {};
    size_t at = 0;
    ((std::copy(blocks.begin(), blocks.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += Sizes), ...);
    return out;
}

} // namespace vumo::core::internal
