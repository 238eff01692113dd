#include "formats/highlight.h"

#include "platform/utf.h"

#include <utf8proc.h>

#include <array>

namespace vumo::formats {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view c_keywords[] = { "abstract", "as", "async", "await", "break", "case", "catch", "class",
    "const", "continue", "default", "defer", "delete", "do", "else", "enum", "export", "extends", "extern", "false",
    "final", "finally", "fn", "for", "func", "function", "go", "goto", "if", "impl", "implements", "import", "in",
    "interface", "let", "loop", "match", "mod", "move", "mut", "namespace", "new", "nil", "null", "override", "package",
    "private", "protected", "pub", "public", "readonly", "ref", "return", "self", "Self", "static", "struct", "super",
    "switch", "this", "throw", "throws", "trait", "true", "try", "type", "typeof", "undefined", "unsafe", "use",
    "using", "var", "virtual", "void", "where", "while", "yield", "bool", "char", "int", "float", "double", "long",
    "short", "unsigned", "string", "u8", "u16", "u32", "u64", "usize", "i8", "i16", "i32", "i64", "isize", "f32", "f64",
    "str", "from", "of", "instanceof", "sealed", "internal", "get", "set", "dyn", "crate", "select", "chan", "map",
    "range" };
constexpr std::string_view python_keywords[]
    = { "and", "as", "assert", "async", "await", "break", "class", "continue", "def", "del", "elif", "else", "except",
          "False", "finally", "for", "from", "global", "if", "import", "in", "is", "lambda", "None", "nonlocal", "not",
          "or", "pass", "raise", "return", "self", "True", "try", "while", "with", "yield" };
constexpr std::string_view shell_keywords[] = { "if", "then", "else", "elif", "fi", "for", "foreach", "while", "do",
    "done", "case", "esac", "in", "function", "return", "param", "begin", "process", "end", "try", "catch", "finally",
    "switch", "break", "continue", "exit", "echo", "set", "call", "goto", "rem", "export", "local" };
constexpr std::string_view sql_keywords[] = { "select", "from", "where", "and", "or", "not", "insert", "into", "values",
    "update", "set", "delete", "create", "table", "drop", "alter", "index", "join", "left", "right", "inner", "outer",
    "on", "group", "by", "order", "having", "limit", "as", "null", "is", "in", "like", "primary", "key", "foreign",
    "references", "union", "distinct", "case", "when", "then", "else", "end", "with", "returning", "default", "begin",
    "commit", "rollback" };
constexpr std::string_view literal_keywords[] = { "true", "false", "null" };

constexpr std::string_view slashes[] = { "//" };
constexpr std::string_view hash[] = { "#" };
constexpr std::string_view batch_comments[] = { "::", "rem ", "REM " };
constexpr std::string_view dashes[] = { "--" };
constexpr std::string_view config_comments[] = { "#", ";" };

constexpr std::pair c_block { "/*"sv, "*/"sv };

LanguageDef const c_family { slashes, "\"'`", c_keywords, c_block, false };
LanguageDef const c_double_quotes { slashes, "\"", c_keywords, c_block, false };
LanguageDef const python { hash, "\"'", python_keywords, std::nullopt, false };
LanguageDef const shell { hash, "\"'", shell_keywords, std::nullopt, false };
LanguageDef const powershell { hash, "\"'", shell_keywords, std::pair { "<#"sv, "#>"sv }, true };
LanguageDef const batch { batch_comments, "\"", shell_keywords, std::nullopt, true };
LanguageDef const sql { dashes, "'", sql_keywords, c_block, true };
LanguageDef const json { slashes, "\"", literal_keywords, c_block, false };
LanguageDef const config { config_comments, "\"'", literal_keywords, std::nullopt, false };
LanguageDef const markup { {}, "\"'", {}, std::pair { "<!--"sv, "-->"sv }, false };
LanguageDef const css { {}, "\"'", {}, c_block, false };
LanguageDef const lua { dashes, "\"'", c_keywords, std::pair { "--[["sv, "]]"sv }, false };

struct Mapping {
    LanguageDef const* language;
    std::initializer_list<std::string_view> extensions;
};

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Unicode Alphabetic or Numeric, from the character's general category.
bool is_alphanumeric_code_point(char32_t c)
{
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
        return true;
    default:
        return false;
    }
}

// The character at `at` and its length in bytes (1 for a byte that is not UTF-8).
std::pair<char32_t, size_t> char_at(std::string_view text, size_t at)
{
    size_t next = at;
    auto const c = decode_utf8(text, next, Surrogates::Reject);
    return { c.value_or(0xFFFD), next - at };
}

bool is_word_character(std::string_view text, size_t at)
{
    char const c = text[at];
    if (is_ascii_letter(c) || is_ascii_digit(c) || c == '_')
        return true;
    if (static_cast<unsigned char>(c) < 0x80)
        return false;
    return is_alphanumeric_code_point(char_at(text, at).first);
}

// Whether the character ending just before `at` is a word character.
bool word_before(std::string_view text, size_t at)
{
    if (at == 0)
        return false;
    size_t start = at - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return is_word_character(text, start);
}

} // namespace

LanguageDef const* language_for_extension(std::string_view extension)
{
    static Mapping const mappings[] = {
        { &c_family,
            { "c", "h", "m", "cc", "hh", "cs", "kt", "go", "js", "ts", "cpp", "cxx", "hpp", "kts", "jsx", "mjs", "cjs",
                "tsx", "php", "zig", "java", "dart", "swift", "scala", "gradle", "groovy" } },
        { &c_double_quotes, { "rs" } },
        { &python, { "py", "pyw", "pyi" } },
        { &shell, { "r", "sh", "rb", "pl", "mk", "zsh", "bash", "fish", "cmake", "dockerfile" } },
        { &powershell, { "ps1", "psm1", "psd1" } },
        { &batch, { "bat", "cmd" } },
        { &sql, { "sql" } },
        { &json, { "json", "jsonc", "json5" } },
        { &config, { "yml", "ini", "cfg", "env", "toml", "yaml", "conf", "gitignore", "properties", "editorconfig" } },
        { &markup, { "htm", "xml", "svg", "vue", "html", "xaml", "resx", "props", "plist", "csproj", "targets" } },
        { &css, { "css", "scss", "less" } },
        { &lua, { "lua" } },
    };
    std::string lowered(extension);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (auto const& mapping : mappings) {
        for (std::string_view candidate : mapping.extensions) {
            if (candidate == lowered)
                return mapping.language;
        }
    }
    return nullptr;
}

std::pair<size_t, bool> find_string_end(std::string_view text, size_t from, char delimiter)
{
    bool escaped = false;
    size_t i = from;
    while (i < text.size()) {
        char const c = text[i];
        if (delimiter != '`' && c == '\n')
            return { i, false };
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == delimiter) {
            return { i + 1, false };
        }
        i += char_at(text, i).second;
    }
    return { text.size(), delimiter == '`' };
}

Highlighted highlight_text(std::string_view text, LanguageDef const& language, HighlightState state)
{
    Highlighted result;
    auto add = [&](size_t start, size_t end, SpanKind kind) {
        if (end > start)
            result.spans.push_back({ start, end, kind });
    };
    size_t at = 0;
    if (state == block_comment_state && language.block_comment) {
        size_t const close = text.find(language.block_comment->second);
        if (close == std::string_view::npos) {
            add(0, text.size(), SpanKind::Comment);
            result.state = block_comment_state;
            return result;
        }
        at = close + language.block_comment->second.size();
        add(0, at, SpanKind::Comment);
    } else if (state < 0x80 && language.string_delimiters.find(static_cast<char>(state)) != std::string_view::npos) {
        auto const [end, open] = find_string_end(text, 0, static_cast<char>(state));
        add(0, end, SpanKind::String);
        if (open) {
            result.state = state;
            return result;
        }
        at = end;
    }

    while (at < text.size()) {
        // Block comment.
        if (language.block_comment && text.substr(at).starts_with(language.block_comment->first)) {
            size_t const close = text.find(language.block_comment->second, at + language.block_comment->first.size());
            size_t const end
                = close == std::string_view::npos ? text.size() : close + language.block_comment->second.size();
            add(at, end, SpanKind::Comment);
            if (close == std::string_view::npos)
                result.state = block_comment_state;
            at = end;
            continue;
        }
        // Line comment: the first matching prefix decides; after a word character it does not count.
        bool commented = false;
        for (std::string_view prefix : language.line_comments) {
            if (prefix.size() > text.size() - at)
                continue;
            std::string_view const here = text.substr(at, prefix.size());
            bool const matches = language.ignore_case ? equal_ignoring_ascii_case(here, prefix) : here == prefix;
            if (!matches)
                continue;
            if (!word_before(text, at)) {
                size_t const line_end = text.find('\n', at);
                size_t const end = line_end == std::string_view::npos ? text.size() : line_end;
                add(at, end, SpanKind::Comment);
                at = end;
                commented = true;
            }
            break;
        }
        if (commented)
            continue;
        char const c = text[at];
        if (language.string_delimiters.find(c) != std::string_view::npos) {
            auto const [end, open] = find_string_end(text, at + 1, c);
            add(at, end, SpanKind::String);
            if (open)
                result.state = static_cast<HighlightState>(c);
            at = end;
            continue;
        }
        if (is_ascii_digit(c)) {
            size_t end = at;
            while (end < text.size()
                && (is_ascii_letter(text[end]) || is_ascii_digit(text[end]) || text[end] == '_' || text[end] == '.'))
                ++end;
            add(at, end, SpanKind::Number);
            at = end;
            continue;
        }
        if (is_word_character(text, at)) {
            size_t end = at;
            while (end < text.size() && is_word_character(text, end))
                end += char_at(text, end).second;
            std::string_view const word = text.substr(at, end - at);
            for (std::string_view keyword : language.keywords) {
                if (language.ignore_case ? equal_ignoring_ascii_case(word, keyword) : word == keyword) {
                    add(at, end, SpanKind::Keyword);
                    break;
                }
            }
            at = end;
            continue;
        }
        at += char_at(text, at).second;
    }
    return result;
}

} // namespace vumo::formats
