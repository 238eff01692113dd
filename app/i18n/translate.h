#pragma once

// The lookup every text of the application goes through:
//
//     translate_or_key("undo.missing", { { "name", name } })
//
// gives the text of the key in the current language (platform/current_locale.h), else in its
// parent languages, else in English, with its "%{name}" placeholders filled; a key that no table
// has gives the key itself. Missing texts are never errors. Any thread may look texts up; the
// tables are built into the program, parsed on the first lookup and never change.
//
// The texts live in app/i18n/texts/FAMILY.txt, one file per family of keys (the part before the
// dot), each key with all ten languages; the build makes the tables from them. Write keys as
// string literals in the calls below, or through text_key() where a key is kept in a table for
// later, so that the build can check that every key the code uses has its texts.

#include "core/catalogue/catalogue.h"

#include <concepts>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vumo::app {

// Language code to its table (key to text). The texts view the embedded tables.
using TranslationTables = std::unordered_map<std::string_view, core::TranslationTable>;

// The tables of the ten languages, parsed on the first call; concurrent first callers wait for
// that one.
TranslationTables const& load_translations();

// One named argument of a text, written out as text (integers in plain decimal digits; format a
// number yourself for anything else).
class TextArgument {
public:
    TextArgument(std::string_view name, std::string_view value)
        : m_name(name)
        , m_value(value)
    {
    }
    TextArgument(std::string_view name, std::string const& value)
        : TextArgument(name, std::string_view(value))
    {
    }
    TextArgument(std::string_view name, char const* value)
        : TextArgument(name, std::string_view(value))
    {
    }
    TextArgument(std::string_view name, std::integral auto value)
        : m_name(name)
        , m_value(std::to_string(value))
    {
    }

    std::string_view name() const { return m_name; }
    std::string_view value() const { return m_value; }

private:
    std::string_view m_name;
    std::string m_value;
};

// The text of `key` for `locale`: that language's table, then each parent code (the code up to
// its last "-", without trailing "-x"), then English. None when no table in that chain has it;
// an empty text counts as found.
std::optional<std::string_view> translate_key(std::string_view locale, std::string_view key);

// The text of `key` in the current language with the placeholders filled, or the key itself.
// Pass every argument that any language's text of the key may use.
std::string translate_or_key(std::string_view key);
std::string translate_or_key(std::string_view key, std::initializer_list<TextArgument> args);
std::string translate_or_key(std::string_view key, std::span<TextArgument const> args);

// The text with each "%{name}" whose name is among `args` replaced by its value (the first of
// equal names wins); other placeholders, and a "%" or "%{" without its closing brace, stay as
// written. Inserted values are not scanned again.
std::string fill_placeholders(std::string_view text, std::span<TextArgument const> args);

// Marks a key kept in a table and looked up later, so that the build checks it has its texts.
constexpr std::string_view text_key(std::string_view key) { return key; }

// The key of one form of a counted text: `base`, "_" and `form` ("one", "other" or "many").
// The texts come in pairs: `base`_one with `base`_other, or `base`_one with `base`_many.
std::string counted_key(std::string_view base, std::string_view form);

} // namespace vumo::app
