#pragma once

// The core's own catalogue of user-visible texts (archive, I/O and name messages, the relative
// date words of the search query language, type names) in the ten languages of the user
// interface, and the lookup that every message of the core goes through:
//
//     core_text("io.net_down", { { "server", server } })
//
// gives the text of the key in the current language (platform/current_locale.h), falling back
// through the language's parents to English, with its "%{name}" placeholders filled. Any thread
// may look texts up; the catalogue is built on the first lookup and never changes.

#include "platform/error.h"

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vumo::core {

// Key to text; both view the embedded data, which lives as long as the program.
using TranslationTable = std::unordered_map<std::string_view, std::string_view>;

struct CoreCatalogue {
    struct Language {
        std::string_view locale;
        TranslationTable table;
    };
    std::vector<Language> languages;

    // The table of exactly this code (case matters), or null.
    TranslationTable const* table(std::string_view locale) const;
};

// One named argument of a text, already written out.
struct TextArg {
    std::string_view name;
    std::string_view value;
};

// Parses one language's block: the entry count and ";", then per entry the key's and the text's
// byte lengths as "KEY,TEXT;" followed by the key's and the text's bytes. A key given twice keeps
// its later text. A block that breaks the form (a length past its end, a count that does not
// match, text that is not UTF-8, bytes after the last entry) is an error, never a read outside it.
Result<TranslationTable> parse_translation_table(std::string_view block);

// The ten tables, parsed on the first call; concurrent first callers wait for that one. An
// embedded block that does not parse is a build defect and stops the program.
CoreCatalogue const& load_core_translations();

// The code a lookup falls back to: the part before the last "-", without trailing "-x"
// (de-x-test gives de, zh-CN gives zh); none without a "-".
std::optional<std::string_view> parent_locale(std::string_view locale);

// The text of `key` under `locale`, its parents and finally English; none when even English
// lacks the key.
std::optional<std::string_view> core_translate_key(std::string_view locale, std::string_view key);

// The text with each "%{name}" whose name is among `args` replaced by that value (the first of
// equal names wins). Other placeholders stay as written, braces and all; inserted values are not
// scanned again.
std::string fill_placeholders(std::string_view text, std::span<TextArg const> args);

// The text of `key` in the current language with its placeholders filled; the key itself when
// no table has it.
std::string core_text(std::string_view key, std::span<TextArg const> args = {});
std::string core_text(std::string_view key, std::initializer_list<TextArg> args);

} // namespace vumo::core
