#pragma once

// The reader of the translation text files, shared by the generator that turns them into the
// program's tables and by the native build's fuzz target. Nothing but the standard library: the
// generator is built for the build machine on its own. Every fault comes back as a value naming
// the place ("FILE:LINE") and what is wrong; the generator stops the build with it.
//
// A text file holds, after any number of comment lines ("#" in the first column) and blank
// lines, one block per key: the key alone on a line in the first column, then one indented line
// per language, "CODE: TEXT", or "CODE:" for an empty text. Every key has all ten languages.
// In TEXT, "\n" is a line feed, "\s" a space and "\\" a backslash; the text is otherwise taken
// as written, so a line may not end in white space (an editor could drop it unseen) and a space
// the text must end or begin with is written "\s".

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vumo::i18n_text_files {

inline constexpr std::array<std::string_view, 10> languages
    = { "de", "en", "es", "fr", "ja", "ko", "pt-BR", "ru", "zh-CN", "zh-TW" };

struct Fault {
    std::string where; // "FILE:LINE", or the file alone
    std::string what;
};

using Table = std::map<std::string, std::string>; // key to text, in byte order of the key

struct Catalogue {
    std::array<Table, languages.size()> tables;
    std::map<std::string, std::string> origin; // key to the place of its block, for duplicates
};

inline bool is_valid_utf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto const c = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            point = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            point = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            point = c & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto const next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        uint32_t const smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Lower-case ASCII letters, digits and "_", one "." between the family and the name.
inline bool is_valid_key(std::string_view key)
{
    if (key.size() < 6 || key.size() > 37)
        return false;
    auto const dot = key.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size() || key.find('.', dot + 1) != key.npos)
        return false;
    return std::ranges::all_of(
        key, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; });
}

// The text of a line's TEXT part, its escapes resolved, into `text`.
inline std::optional<Fault> unescape(std::string_view raw, std::string const& where, std::string& text)
{
    text.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        char const c = raw[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return Fault { where, "a control character in a text; write a line feed as \\n" };
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == raw.size())
            return Fault { where, "a text ends in a lone backslash" };
        switch (raw[i]) {
        case 'n':
            text += '\n';
            break;
        case 's':
            text += ' ';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return Fault { where, std::string("unknown escape \\") + raw[i] + " (only \\n, \\s and \\\\)" };
        }
    }
    return std::nullopt;
}

// Adds the keys of one family's file (`content`, named `file` in faults) to the catalogue.
inline std::optional<Fault> read_family(
    std::string_view family, std::string const& file, std::string_view content, Catalogue& catalogue)
{
    if (!is_valid_utf8(content))
        return Fault { file, "not UTF-8" };

    std::string key;
    std::string key_where;
    std::array<bool, languages.size()> seen {};
    auto finish_key = [&]() -> std::optional<Fault> {
        if (key.empty())
            return std::nullopt;
        for (size_t l = 0; l < languages.size(); ++l) {
            if (!seen[l])
                return Fault { key_where, "\"" + key + "\" has no " + std::string(languages[l]) + " text" };
        }
        return std::nullopt;
    };

    std::string text;
    size_t number = 0;
    for (size_t start = 0; start < content.size();) {
        size_t const end = std::min(content.find('\n', start), content.size());
        std::string_view const line = content.substr(start, end - start);
        start = end + 1;
        auto const where = file + ":" + std::to_string(++number);
        if (!line.empty() && line.back() == '\r')
            return Fault { where, "a carriage return; the text files use line feeds only" };
        if (line.empty() || line[0] == '#')
            continue;
        if (line.back() == ' ' || line.back() == '\t')
            return Fault { where, "white space at the end of the line; write a trailing space as \\s" };
        if (line[0] != ' ') {
            if (auto fault = finish_key())
                return fault;
            key = line;
            key_where = where;
            seen = {};
            if (!is_valid_key(key))
                return Fault { where, "\"" + key + "\" is not a key (a-z, 0-9 and _, one dot, 6 to 37 characters)" };
            if (key.substr(0, key.find('.')) != family)
                return Fault { where, "\"" + key + "\" belongs in " + key.substr(0, key.find('.')) + ".txt" };
            if (auto const [it, fresh] = catalogue.origin.emplace(key, where); !fresh)
                return Fault { where, "\"" + key + "\" is given twice; first at " + it->second };
            continue;
        }
        if (key.empty())
            return Fault { where, "a text before the first key" };
        auto const first = line.find_first_not_of(' ');
        auto const colon = line.find(':', first);
        if (colon == std::string_view::npos)
            return Fault { where, "expected \"CODE: TEXT\"" };
        auto const code = line.substr(first, colon - first);
        auto const language = std::ranges::find(languages, code);
        if (language == languages.end())
            return Fault { where, "\"" + std::string(code) + "\" is not one of the ten languages" };
        auto const l = static_cast<size_t>(language - languages.begin());
        if (seen[l])
            return Fault { where, "a second " + std::string(code) + " text for \"" + key + "\"" };
        seen[l] = true;
        std::string_view raw = line.substr(colon + 1);
        if (!raw.empty()) {
            if (raw[0] != ' ')
                return Fault { where, "expected a space after \"" + std::string(code) + ":\"" };
            raw.remove_prefix(1);
        }
        if (auto fault = unescape(raw, where, text))
            return fault;
        catalogue.tables[l][key] = text;
    }
    return finish_key();
}

// The names of the "%{name}" placeholders of a text.
inline std::set<std::string> placeholders(std::string_view text)
{
    std::set<std::string> names;
    for (size_t open = text.find("%{"); open != text.npos; open = text.find("%{", open + 2)) {
        auto const close = text.find('}', open + 2);
        if (close == text.npos)
            break;
        names.emplace(text.substr(open + 2, close - open - 2));
    }
    return names;
}

// A translation may use only the placeholders its caller passes: those of the English text, and
// for a form of a counted text, those of the English texts of every form of it (a language may
// name the count where English writes "1").
inline std::optional<Fault> check_placeholders(Catalogue const& catalogue)
{
    auto const& english = catalogue.tables[static_cast<size_t>(std::ranges::find(languages, "en") - languages.begin())];
    for (auto const& [key, english_text] : english) {
        auto allowed = placeholders(english_text);
        for (std::string_view const suffix : { "_one", "_other", "_many" }) {
            if (!key.ends_with(suffix))
                continue;
            auto const base = key.substr(0, key.size() - suffix.size());
            for (char const* form : { "_one", "_other", "_many" }) {
                if (auto const sibling = english.find(base + form); sibling != english.end())
                    allowed.merge(placeholders(sibling->second));
            }
        }
        for (size_t l = 0; l < languages.size(); ++l) {
            for (auto const& name : placeholders(catalogue.tables[l].at(key))) {
                if (!allowed.contains(name))
                    return Fault { catalogue.origin.at(key),
                        "the " + std::string(languages[l]) + " text of \"" + key + "\" uses %{" + name
                            + "}, which the English text does not give" };
            }
        }
    }
    return std::nullopt;
}

} // namespace vumo::i18n_text_files
