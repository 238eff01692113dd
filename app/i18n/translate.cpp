#include "app/i18n/translate.h"

#include "app/i18n/internal/embedded_tables.h"
#include "platform/current_locale.h"
#include "platform/error.h"
#include "platform/once.h"

#include <algorithm>
#include <vector>

namespace vumo::app {

TranslationTables const& load_translations()
{
    static OnceCell<TranslationTables> tables;
    return tables.get_or_init([] {
        TranslationTables made;
        for (auto const& table : internal::embedded_tables()) {
            // The build made and checked these bytes; one that does not parse is a build defect.
            made.emplace(table.locale, VUMO_MUST(core::parse_translation_table(table.bytes)));
        }
        return made;
    });
}

std::optional<std::string_view> translate_key(std::string_view locale, std::string_view key)
{
    auto const& tables = load_translations();
    auto find = [&](std::string_view code) -> std::optional<std::string_view> {
        auto const table = tables.find(code);
        if (table == tables.end())
            return std::nullopt;
        auto const text = table->second.find(key);
        if (text == table->second.end())
            return std::nullopt;
        return text->second;
    };
    for (std::optional<std::string_view> candidate = locale; candidate; candidate = core::parent_locale(*candidate)) {
        if (auto text = find(*candidate))
            return text;
    }
    return find("en");
}

std::string fill_placeholders(std::string_view text, std::span<TextArgument const> args)
{
    std::vector<core::TextArg> views;
    views.reserve(args.size());
    for (auto const& arg : args)
        views.push_back({ arg.name(), arg.value() });
    return core::fill_placeholders(text, views);
}

std::string translate_or_key(std::string_view key)
{
    return std::string(translate_key(current_locale(), key).value_or(key));
}

std::string translate_or_key(std::string_view key, std::span<TextArgument const> args)
{
    return fill_placeholders(translate_key(current_locale(), key).value_or(key), args);
}

std::string translate_or_key(std::string_view key, std::initializer_list<TextArgument> args)
{
    return translate_or_key(key, std::span<TextArgument const>(args.begin(), args.size()));
}

std::string counted_key(std::string_view base, std::string_view form)
{
    std::string key;
    key.reserve(base.size() + 1 + form.size());
    key.append(base).append("_").append(form);
    return key;
}

} // namespace vumo::app
