#include "ui/text_input/text_boundaries.h"

#include "platform/utf.h"

#include <utf8proc.h>

#include <algorithm>
#include <vector>

namespace vumo::ui {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

char32_t code_point_at(std::string_view text, size_t& i)
{
    return decode_utf8(text, i, Surrogates::Allow).value_or(U'\uFFFD');
}

// Calls f(start) for the start of every cluster in order until f returns false.
template<class F> void for_each_cluster_start(std::string_view text, F&& f)
{
    size_t i = 0;
    if (text.empty())
        return;
    utf8proc_int32_t state = 0;
    size_t start = 0;
    char32_t previous = code_point_at(text, i);
    if (!f(start))
        return;
    while (i < text.size()) {
        size_t const here = i;
        char32_t const current = code_point_at(text, i);
        if (utf8proc_grapheme_break_stateful(
                static_cast<utf8proc_int32_t>(previous), static_cast<utf8proc_int32_t>(current), &state)) {
            start = here;
            if (!f(start))
                return;
        }
        previous = current;
    }
}

bool is_word_code_point(char32_t c)
{
    // Combining letters (vowel signs and the like) are alphabetic too; a cluster only starts with
    // one at the start of the text.
    return c == U'_' || is_letter(c) || is_number(c) || is_combining_mark(c);
}

struct Cluster {
    size_t start = 0;
    bool word = false;
};

std::vector<Cluster> clusters_of(std::string_view text)
{
    std::vector<Cluster> clusters;
    for_each_cluster_start(text, [&](size_t start) {
        clusters.push_back({ start, is_word_cluster(text, start) });
        return true;
    });
    return clusters;
}

} // namespace

size_t previous_boundary(std::string_view text, size_t offset)
{
    size_t found = 0;
    for_each_cluster_start(text, [&](size_t start) {
        if (start >= offset)
            return false;
        found = start;
        return true;
    });
    return found;
}

size_t next_boundary(std::string_view text, size_t offset)
{
    size_t found = text.size();
    for_each_cluster_start(text, [&](size_t start) {
        if (start <= offset)
            return true;
        found = start;
        return false;
    });
    return found;
}

bool is_word_cluster(std::string_view text, size_t start)
{
    if (start >= text.size())
        return false;
    size_t i = start;
    return is_word_code_point(code_point_at(text, i));
}

size_t next_word_start(std::string_view text, size_t offset)
{
    size_t found = text.size();
    bool previous_word = true;
    for_each_cluster_start(text, [&](size_t start) {
        if (start < offset)
            return true;
        bool const word = is_word_cluster(text, start);
        if (word && !previous_word) {
            found = start;
            return false;
        }
        previous_word = word;
        return true;
    });
    return found;
}

size_t previous_word_start(std::string_view text, size_t offset)
{
    // Forwards: the start of the run that holds the last word cluster before the offset.
    size_t found = 0;
    size_t run_start = 0;
    bool previous_word = false;
    for_each_cluster_start(text, [&](size_t start) {
        if (start >= offset)
            return false;
        bool const word = is_word_cluster(text, start);
        if (word) {
            if (!previous_word)
                run_start = start;
            found = run_start;
        }
        previous_word = word;
        return true;
    });
    return found;
}

TextRange word_range_at(std::string_view text, size_t offset)
{
    auto const clusters = clusters_of(text);
    if (clusters.empty())
        return {};
    size_t k = 0;
    while (k + 1 < clusters.size() && clusters[k + 1].start <= offset)
        ++k;
    size_t anchor = k;
    bool const inside = offset > clusters[k].start && offset < text.size();
    bool const at_word = offset == clusters[k].start && clusters[k].word;
    if (k > 0 && !inside && !at_word && clusters[k - 1].word)
        anchor = k - 1;

    bool const word = clusters[anchor].word;
    size_t first = anchor;
    while (first > 0 && clusters[first - 1].word == word)
        --first;
    size_t last = anchor;
    while (last + 1 < clusters.size() && clusters[last + 1].word == word)
        ++last;
    size_t const end = last + 1 < clusters.size() ? clusters[last + 1].start : text.size();
    return { clusters[first].start, end };
}

bool is_char_boundary(std::string_view text, size_t offset)
{
    return offset == text.size() || (offset < text.size() && !is_continuation(text[offset]));
}

size_t floor_char_boundary(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    while (offset > 0 && !is_char_boundary(text, offset))
        --offset;
    return offset;
}

size_t characters_before(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t count = 0;
    for (size_t i = 0; i < offset; ++i)
        count += is_continuation(text[i]) ? 0 : 1;
    return count;
}

size_t offset_of_character(std::string_view text, size_t count)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_continuation(text[i]))
            continue;
        if (seen == count)
            return i;
        ++seen;
    }
    return text.size();
}

std::string well_formed(std::string_view text)
{
    if (is_valid_utf8(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // A lone surrogate (Windows text kept as WTF-8) is one character, so one replacement.
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        append_utf8(out, c && (*c < 0xD800 || *c > 0xDFFF) ? *c : U'\uFFFD');
    }
    return out;
}

std::string bullet_mask(std::string_view text)
{
    size_t const count = characters_before(text, text.size());
    std::string out;
    out.reserve(count * g_bullet_bytes);
    for (size_t i = 0; i < count; ++i)
        out += "\xE2\x80\xA2";
    return out;
}

} // namespace vumo::ui
