#include "platform/windows/system_facts.h"

#include "platform/utf.h"

#include <utf8proc.h>

#include <array>

namespace vumo {

bool is_windows_11_version(bool query_succeeded, uint32_t major, uint32_t build)
{
    return query_succeeded && major >= 10 && build >= 22000;
}

std::chrono::milliseconds hover_time_or_default(std::optional<uint32_t> system_value_ms)
{
    if (!system_value_ms || *system_value_ms == 0)
        return std::chrono::milliseconds(400);
    return std::chrono::milliseconds(*system_value_ms);
}

std::optional<std::string> next_drive_root(DriveIterator& iterator, DriveTypeQuery const& query)
{
    while (iterator.next < iterator.end) {
        uint8_t const index = iterator.next++;
        if (index >= 32 || (iterator.mask & (1u << index)) == 0)
            continue;
        std::string root { static_cast<char>('A' + index), ':', '\\' };
        if (query(root) == DriveType::Fixed)
            return root;
    }
    return std::nullopt;
}

std::string to_verbatim_path(std::string_view path)
{
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\"))
        return std::string(path);
    if (path.starts_with("\\\\"))
        return "\\\\?\\UNC\\" + std::string(path.substr(2));
    bool const drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))
        && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (drive)
        return "\\\\?\\" + std::string(path);
    return std::string(path);
}

std::string strip_verbatim_prefix(std::string_view path)
{
    if (path.starts_with("\\\\?\\UNC\\"))
        return "\\\\" + std::string(path.substr(8));
    if (path.size() >= 6 && path.starts_with("\\\\?\\") && path[5] == ':') {
        char const letter = path[4];
        if ((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))
            return std::string(path.substr(4));
    }
    return std::string(path);
}

std::string safe_file_name(std::optional<std::string_view> own_name, std::string_view text)
{
    std::string_view const source = own_name ? *own_name : text;
    std::string mapped;
    mapped.reserve(source.size());
    for (size_t i = 0; i < source.size();) {
        size_t const start = i;
        auto const cp = decode_utf8(source, i, Surrogates::Allow);
        if (!cp) {
            // Not UTF-8: the bytes stay as they are, as a Windows name would carry them.
            mapped.append(source.substr(start, i - start));
            continue;
        }
        switch (*cp) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
            mapped += '-';
            break;
        default:
            if (*cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F))
                mapped += ' ';
            else
                mapped.append(source.substr(start, i - start));
        }
    }
    std::string_view result = trim_unicode_whitespace(mapped);
    while (result.ends_with('.'))
        result.remove_suffix(1);
    result = trim_unicode_whitespace(result);
    if (result.empty())
        return std::string(text);
    return std::string(result);
}

namespace {

// A character's full lower-case mapping: at most three characters, unused slots zero. The one
// unconditional mapping longer than a character is that of the capital I with a dot above.
std::array<char32_t, 3> full_lower(char32_t c)
{
    if (c < 0x80)
        return { c >= 'A' && c <= 'Z' ? c + 32 : c, 0, 0 };
    if (c < 0x100)
        return { c >= 0xC0 && c <= 0xDE && c != 0xD7 ? c + 32 : c, 0, 0 };
    if (c == 0x130)
        return { 'i', 0x307, 0 };
    if (c > 0x10FFFF)
        return { c, 0, 0 };
    return { static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))), 0, 0 };
}

} // namespace

bool chars_equal_ignore_case(char32_t a, char32_t b) { return a == b || full_lower(a) == full_lower(b); }

std::string ElevatedRunError::to_string() const
{
    if (auto const* l = launch())
        return l->error.to_string();
    if (is_no_process())
        return "no process";
    return "timed out";
}

} // namespace vumo
