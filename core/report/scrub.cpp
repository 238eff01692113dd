#include "core/report/scrub.h"

#include "core/model/lower_case.h"
#include "platform/utf.h"

#include <algorithm>
#include <array>

namespace vumo::core {

namespace {

// One character of the text: its code point, or (for a byte that is not UTF-8) the byte itself,
// with the number of bytes it takes.
struct Char {
    char32_t code = 0;
    size_t size = 0;
    bool valid = false;
};

Char char_at(std::string_view text, size_t i)
{
    size_t end = i;
    auto const code = decode_utf8(text, end, Surrogates::Allow);
    if (!code)
        return { static_cast<unsigned char>(text[i]), 1, false };
    return { *code, end - i, true };
}

bool is_slash(char32_t c) { return c == '/' || c == '\\'; }

// The lower-case form used for matching: ASCII and Latin-1 capitals by hand, the rest by the full
// Unicode mapping.
std::string lower_form(std::string_view text, Char c)
{
    if (!c.valid)
        return std::string(text.substr(0, c.size));
    if (c.code <= 255) {
        char32_t code = c.code;
        if ((code >= 'A' && code <= 'Z') || (code >= 192 && code <= 222 && code != 215))
            code += 32;
        std::string out;
        append_utf8(out, code);
        return out;
    }
    return to_lower(text.substr(0, c.size));
}

bool is_word_char(char32_t c) { return c == '$' || c == '-' || c == '.' || c == '_' || is_letter(c) || is_number(c); }

bool is_segment_terminator(char c) { return std::string_view("\t\n\r\"'*/:;<>?\\|").find(c) != std::string_view::npos; }

bool equals_ascii_case_blind(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

constexpr std::array<std::string_view, 42> kept_names = {
    "3D Objects",
    "AppData",
    "Vumo",
    "Contacts",
    "Desktop",
    "Documents",
    "Downloads",
    "Favorites",
    "Links",
    "Local",
    "LocalLow",
    "Microsoft",
    "Music",
    "OneDrive",
    "Packages",
    "Pictures",
    "Programs",
    "Recent",
    "Roaming",
    "Saved Games",
    "Searches",
    "Start Menu",
    "Startup",
    "Temp",
    "Videos",
    "WinGet",
    "Windows",
    "apps",
    "current",
    "scoop",
    "shims",
    "updates",
    "vumo.exe",
    "vumo.log",
    "vumo.old.log",
    "folder_views.json",
    "index.bin",
    "known_hosts",
    "search_history.json",
    "settings.json",
    "shelf.json",
    "workspaces.json",
};

bool is_kept(std::string_view segment)
{
    if (segment == "***" || segment == "<user>" || segment == "<server>")
        return true;
    return std::any_of(kept_names.begin(), kept_names.end(),
        [&](std::string_view name) { return equals_ascii_case_blind(name, segment); });
}

// The masks hold characters that end a segment ("*", "<", ">"), so a mask an earlier pass put in
// place would otherwise cut the path short there instead of being kept as a segment of its own.
std::optional<size_t> mask_at_start(std::string_view rest)
{
    for (std::string_view mask :
        { std::string_view("***"), std::string_view("<user>"), std::string_view("<server>") }) {
        if (rest.starts_with(mask) && (rest.size() == mask.size() || is_segment_terminator(rest[mask.size()])))
            return mask.size();
    }
    return std::nullopt;
}

bool is_short_extension(std::string_view extension)
{
    return !extension.empty() && extension.size() <= 5 && std::all_of(extension.begin(), extension.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

} // namespace

std::optional<size_t> match_path_prefix(std::string_view text, std::string_view pattern)
{
    size_t t = 0;
    size_t p = 0;
    while (p < pattern.size()) {
        if (t >= text.size())
            return std::nullopt;
        Char const a = char_at(text, t);
        Char const b = char_at(pattern, p);
        bool const same = (is_slash(a.code) && is_slash(b.code) && a.valid && b.valid)
            || text.substr(t, a.size) == pattern.substr(p, b.size)
            || lower_form(text.substr(t), a) == lower_form(pattern.substr(p), b);
        if (!same)
            return std::nullopt;
        t += a.size;
        p += b.size;
    }
    return t;
}

std::string replace_profile_path(std::string_view text, std::string_view profile)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (auto const m = match_path_prefix(text.substr(i), profile); m && *m > 0) {
            size_t const after = i + *m;
            if (after == text.size() || !is_word_char(char_at(text, after).code)) {
                out += "%USERPROFILE%";
                i = after;
                continue;
            }
        }
        size_t const size = char_at(text, i).size;
        out.append(text.substr(i, size));
        i += size;
    }
    return out;
}

size_t path_segment_end(std::string_view text)
{
    size_t end = 0;
    while (end < text.size() && !is_segment_terminator(text[end]))
        ++end;
    if (end < text.size() && (text[end] == '/' || text[end] == '\\'))
        return end;
    std::string_view const segment = text.substr(0, end);
    size_t const space = segment.find(' ');
    if (space != std::string_view::npos && space > 0 && segment.substr(0, space).find('.') != std::string_view::npos)
        return space;
    return end;
}

size_t scrub_path_segments(std::string_view text, std::string& out)
{
    size_t position = 0;
    while (position < text.size() && (text[position] == '/' || text[position] == '\\')) {
        out += text[position];
        std::string_view const rest = text.substr(position + 1);
        std::string_view const segment = rest.substr(0, mask_at_start(rest).value_or(path_segment_end(rest)));
        if (!segment.empty()) {
            if (is_kept(segment)) {
                out += segment;
            } else {
                size_t const dot = segment.rfind('.');
                std::string_view const extension
                    = dot != std::string_view::npos && dot > 0 ? segment.substr(dot + 1) : std::string_view();
                out += "***";
                if (is_short_extension(extension)) {
                    out += '.';
                    out += extension;
                }
            }
        }
        position += 1 + segment.size();
    }
    return position;
}

} // namespace vumo::core
