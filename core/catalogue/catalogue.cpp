#include "core/catalogue/catalogue.h"

#include "core/catalogue/internal/catalogue_blocks.h"
#include "platform/current_locale.h"
#include "platform/once.h"
#include "platform/utf.h"

#include <fmt/format.h>

#include <algorithm>

namespace vumo::core {

namespace {

// Reads decimal digits up to `end_mark` at `at`, moving past the mark.
std::optional<size_t> read_number(std::string_view block, size_t& at, char end_mark)
{
    size_t value = 0;
    size_t const start = at;
    while (at < block.size() && block[at] >= '0' && block[at] <= '9') {
        // No count or length can exceed the block's own size; stopping there also rules out
        // overflow.
        if (value > block.size() / 10)
            return std::nullopt;
        value = value * 10 + static_cast<size_t>(block[at] - '0');
        if (value > block.size())
            return std::nullopt;
        ++at;
    }
    if (at == start || at >= block.size() || block[at] != end_mark)
        return std::nullopt;
    ++at;
    return value;
}

Error malformed(std::string_view what, size_t at)
{
    return Error::from_kind(ErrorKind::InvalidInput, fmt::format("translation table: {} at byte {}", what, at));
}

} // namespace

TranslationTable const* CoreCatalogue::table(std::string_view locale) const
{
    for (auto const& language : languages) {
        if (language.locale == locale)
            return &language.table;
    }
    return nullptr;
}

Result<TranslationTable> parse_translation_table(std::string_view block)
{
    size_t at = 0;
    auto const count = read_number(block, at, ';');
    if (!count)
        return malformed("bad entry count", at);
    TranslationTable table;
    // Every entry takes at least four bytes ("0,0;"), so a count beyond that is a lie that must
    // not reserve memory.
    table.reserve(std::min(*count, (block.size() - at) / 4));
    for (size_t i = 0; i < *count; ++i) {
        size_t const entry_start = at;
        auto const key_length = read_number(block, at, ',');
        if (!key_length)
            return malformed("bad key length", entry_start);
        auto const text_length = read_number(block, at, ';');
        if (!text_length)
            return malformed("bad text length", entry_start);
        if (*key_length > block.size() - at || *text_length > block.size() - at - *key_length)
            return malformed("entry runs past the end", entry_start);
        auto const key = block.substr(at, *key_length);
        auto const text = block.substr(at + *key_length, *text_length);
        if (!is_valid_utf8(key) || !is_valid_utf8(text))
            return malformed("entry is not UTF-8", entry_start);
        at += *key_length + *text_length;
        table.insert_or_assign(key, text);
    }
    if (at != block.size())
        return malformed("bytes after the last entry", at);
    return table;
}

CoreCatalogue const& load_core_translations()
{
    static OnceCell<CoreCatalogue> catalogue;
    return catalogue.get_or_init([] {
        CoreCatalogue made;
        for (auto const& block : internal::embedded_core_blocks())
            made.languages.push_back({ block.locale, VUMO_MUST(parse_translation_table(block.bytes)) });
        return made;
    });
}

std::optional<std::string_view> parent_locale(std::string_view locale)
{
    size_t const dash = locale.rfind('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    auto parent = locale.substr(0, dash);
    while (parent.ends_with("-x"))
        parent.remove_suffix(2);
    return parent;
}

std::optional<std::string_view> core_translate_key(std::string_view locale, std::string_view key)
{
    auto const& catalogue = load_core_translations();
    auto find = [&](std::string_view code) -> std::optional<std::string_view> {
        auto const* table = catalogue.table(code);
        if (!table)
            return std::nullopt;
        auto const it = table->find(key);
        if (it == table->end())
            return std::nullopt;
        return it->second;
    };
    std::optional<std::string_view> candidate = locale;
    while (candidate) {
        if (auto text = find(*candidate))
            return text;
        candidate = parent_locale(*candidate);
    }
    return find("en");
}

std::string fill_placeholders(std::string_view text, std::span<TextArg const> args)
{
    std::string out;
    out.reserve(text.size() + 128);
    size_t at = 0;
    while (at < text.size()) {
        size_t const open = text.find("%{", at);
        if (open == std::string_view::npos)
            break;
        size_t const close = text.find('}', open + 2);
        if (close == std::string_view::npos)
            break;
        out.append(text.substr(at, open - at));
        auto const name = text.substr(open + 2, close - open - 2);
        auto const arg = std::ranges::find(args, name, &TextArg::name);
        if (arg != args.end())
            out.append(arg->value);
        else
            out.append(text.substr(open, close + 1 - open));
        at = close + 1;
    }
    out.append(text.substr(at));
    return out;
}

std::string core_text(std::string_view key, std::span<TextArg const> args)
{
    auto const text = core_translate_key(current_locale(), key).value_or(key);
    return fill_placeholders(text, args);
}

std::string core_text(std::string_view key, std::initializer_list<TextArg> args)
{
    return core_text(key, std::span<TextArg const>(args.begin(), args.size()));
}

} // namespace vumo::core
