#pragma once

// Path texts as the local file system reads them: prefixes, volume keys, search patterns and
// link targets. Pure text work, so that it can be tested (and fuzzed) without Windows.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vumo::core {

struct PathPrefix {
    enum class Kind : uint8_t {
        None,
        Verbatim, // \\?\name
        VerbatimUnc, // \\?\UNC\server\share
        VerbatimDisk, // \\?\C:
        Device, // \\.\name
        Unc, // \\server\share
        Disk, // C:
    };
    Kind kind = Kind::None;
    size_t length = 0; // bytes of the path the prefix takes, without the separator after it
};

// Verbatim and device prefixes are recognised with backslashes only; the others with either
// separator. A path that begins with two separators but names no server and share has none.
PathPrefix parse_path_prefix(std::string_view path);

bool is_path_separator(char c);

// The key under which a volume is remembered: the path's prefix (or, without one, its first
// component: a separator, ".", ".." or the first name), lower-cased. Empty for an empty path.
std::string volume_key(std::string_view path);

// The path with "*" appended as a component: no separator is added after one, nor after a bare
// drive such as "C:" (which searches the drive's current folder).
std::string search_pattern(std::string_view path);

// The text after the last separator; empty when the path ends in a separator or is only a prefix
// (as a drive root is).
std::string_view last_component(std::string_view path);

// The folder that holds the item at `path`: the text before the last separator, keeping the root
// separator of an absolute path.
std::string_view parent_folder(std::string_view path);

// The target of a link from the substitute name stored in it, before normalisation: the NT and
// verbatim forms of drive and UNC paths become their ordinary forms, other verbatim paths (a
// volume's GUID path) stay verbatim, and a relative target is joined to the folder that holds the
// link. A drive-relative target (D:x) is kept as it is.
std::string link_target_text(std::string_view substitute, std::string_view link_path);
// The same, normalised as every location is (".." applied, one separator between components).
std::string link_target(std::string_view substitute, std::string_view link_path);

} // namespace vumo::core
