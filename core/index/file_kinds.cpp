#include "core/index/file_kinds.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace vumo::core {

namespace {

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> list)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

struct KindGroup {
    FileKind kind;
    std::initializer_list<std::string_view> extensions;
};

// Image extensions are tested before this table, together with the camera raw formats.
KindGroup const g_kinds[] = {
    { FileKind::Video, { "avi", "flv", "m4v", "mkv", "mov", "mp4", "mpg", "wmv", "mpeg", "webm" } },
    { FileKind::Audio, { "aac", "m4a", "mp3", "ogg", "wav", "wma", "aiff", "flac", "opus" } },
    { FileKind::Archive, { "7z", "gz", "xz", "bz2", "cab", "rar", "tar", "tgz", "zip", "zst" } },
    { FileKind::Code,
        { "c", "h", "cc", "cs", "go", "js", "kt", "py", "rb", "rs", "sh", "ts", "bat", "cfg", "cjs", "cmd", "cpp",
            "css", "hpp", "htm", "ini", "jsx", "lua", "mjs", "php", "ps1", "sql", "tsx", "vue", "xml", "yml", "zig",
            "bash", "conf", "dart", "html", "java", "json", "less", "lock", "psm1", "scss", "toml", "yaml", "jsonc",
            "proto", "swift", "svelte", "graphql" } },
    { FileKind::PlainText, { "md", "csv", "log", "nfo", "rst", "rtf", "tsv", "txt", "markdown" } },
    { FileKind::Pdf, { "pdf" } },
    { FileKind::WordProcessing, { "doc", "odt", "docx", "pages" } },
    { FileKind::Spreadsheet, { "ods", "xls", "xlsm", "xlsx", "numbers" } },
    { FileKind::Presentation, { "key", "odp", "ppt", "pptx" } },
    { FileKind::Program, { "com", "dll", "exe", "msi", "sys", "appx", "msix" } },
    { FileKind::Shortcut, { "lnk", "url" } },
    { FileKind::Font, { "otf", "ttc", "ttf", "woff", "woff2" } },
    { FileKind::DiskImage, { "dmg", "img", "iso", "vhd", "vhdx" } },
};

constexpr size_t longest_extension = 8; // "markdown"

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "dddd.dd.dd-dd.dd.dd"
bool is_snapshot_stamp(std::string_view s)
{
    static constexpr std::string_view pattern = "0000.00.00-00.00.00";
    if (s.size() != pattern.size())
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        if (pattern[i] == '0' ? !is_digit(s[i]) : s[i] != pattern[i])
            return false;
    }
    return true;
}

// Shadow-copy names: "gmt-" and a stamp, or "gmt" with a zone offset ("+01:00", "-01") before
// "-" and the stamp; either may begin with "@".
bool is_shadow_copy_name(std::string_view name)
{
    if (name.starts_with('@'))
        name.remove_prefix(1);
    if (!name.starts_with("gmt"))
        return false;
    std::string_view rest = name.substr(3);
    if (rest.size() == 20 && rest[0] == '-' && is_snapshot_stamp(rest.substr(1)))
        return true;
    if (rest.empty() || (rest[0] != '+' && rest[0] != '-'))
        return false;
    rest.remove_prefix(1);
    size_t offset_length = 0;
    while (offset_length < rest.size() && (is_digit(rest[offset_length]) || rest[offset_length] == ':'))
        ++offset_length;
    if (offset_length == 0)
        return false;
    rest.remove_prefix(offset_length);
    return rest.size() == 20 && rest[0] == '-' && is_snapshot_stamp(rest.substr(1));
}

} // namespace

bool is_raw_camera_extension(std::string_view extension)
{
    return extension.size() == 3
        && is_one_of(extension,
            { "3fr", "arw", "cr2", "cr3", "dcr", "dng", "erf", "iiq", "kdc", "mef", "mos", "nef", "nrw", "orf", "pef",
                "raf", "raw", "rw2", "rwl", "srw" });
}

FileKind file_kind_for_extension(std::string_view extension)
{
    if (extension.empty() || extension.size() > longest_extension)
        return FileKind::Other;
    if (is_one_of(extension,
            { "bmp", "gif", "ico", "jpg", "png", "psd", "svg", "tif", "avif", "heic", "heif", "jfif", "jpeg", "tiff",
                "webp" })
        || is_raw_camera_extension(extension))
        return FileKind::Image;
    for (auto const& group : g_kinds) {
        for (std::string_view candidate : group.extensions) {
            // Comparing lengths first keeps this to a few byte compares per extension.
            if (candidate.size() == extension.size() && candidate == extension)
                return group.kind;
        }
    }
    return FileKind::Other;
}

IndexClass extension_index_class(std::string_view extension)
{
    if (is_one_of(extension,
            { "a", "d", "o", "exp", "idb", "ilk", "jar", "lib", "map", "obj", "pdb", "pyc", "gcda", "gcno", "lock",
                "rlib", "wasm", "class", "rmeta" }))
        return 0;
    static constexpr std::array<IndexClass, 16> class_of_kind = { 6, 2, 1, 4, 5, 0, 3, 3, 3, 3, 3, 0, 6, 6, 5, 6 };
    return class_of_kind[static_cast<size_t>(file_kind_for_extension(extension))];
}

bool is_skipped_system_name(std::string_view name)
{
    if (name.empty())
        return false;
    return is_one_of(name,
               { ".zfs", "@eadir", "#recycle", "@recycle", "#snapshot", ".@__thumb", ".snapshot", "~snapshot",
                   ".snapshots", "$recycle.bin", "$windows.~bt", "$windows.~ws", "@recently-snapshot",
                   "system volume information" })
        || is_shadow_copy_name(name);
}

} // namespace vumo::core
