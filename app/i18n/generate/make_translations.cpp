// Turns the translation text files (one per family of keys, each holding every language) into
// the tables the program embeds, and lists the keys the application's code asks for. It runs on
// the build machine, so it uses nothing but the standard library; every fault in a text file
// stops the build with the file and line, since a table the program cannot trust is worse than
// no build.
//
//     make_translations tables OUT.cpp FAMILY.txt...
//     make_translations used-keys OUT.h ROOT SOURCE...
//
// A text file holds, after any number of comment lines ("#" in the first column) and blank
// lines, one block per key: the key alone on a line in the first column, then one indented line
// per language, "CODE: TEXT", or "CODE:" for an empty text. Every key has all ten languages.
// In TEXT, "\n" is a line feed, "\s" a space and "\\" a backslash; the text is otherwise taken
// as written, so a line may not end in white space (an editor could drop it unseen) and a space
// the text must end or begin with is written "\s".

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

constexpr std::array<std::string_view, 10> languages
    = { "de", "en", "es", "fr", "ja", "ko", "pt-BR", "ru", "zh-CN", "zh-TW" };

[[noreturn]] void fail(std::string const& where, std::string const& what)
{
    std::fprintf(stderr, "%s: error: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

std::string read_file(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path.string(), "cannot be read");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_if_changed(std::filesystem::path const& path, std::string const& content)
{
    // An unchanged output keeps its time, so nothing that includes it is compiled again.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == content)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        fail(path.string(), "cannot be written");
}

bool is_valid_utf8(std::string_view text)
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
bool is_valid_key(std::string_view key)
{
    if (key.size() < 6 || key.size() > 37)
        return false;
    auto const dot = key.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size() || key.find('.', dot + 1) != key.npos)
        return false;
    return std::ranges::all_of(
        key, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.'; });
}

std::string unescape(std::string_view raw, std::string const& where)
{
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
        char const c = raw[i];
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            fail(where, "a control character in a text; write a line feed as \\n");
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == raw.size())
            fail(where, "a text ends in a lone backslash");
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
            fail(where, std::string("unknown escape \\") + raw[i] + " (only \\n, \\s and \\\\)");
        }
    }
    return text;
}

using Table = std::map<std::string, std::string>; // key to text, in byte order of the key

struct Catalogue {
    std::array<Table, languages.size()> tables;
    std::map<std::string, std::string> origin; // key to the place of its block, for duplicates
};

void read_family(std::filesystem::path const& path, Catalogue& catalogue)
{
    auto const family = path.stem().string();
    auto const content = read_file(path);
    if (!is_valid_utf8(content))
        fail(path.string(), "not UTF-8");

    std::string key;
    std::string key_where;
    std::array<bool, languages.size()> seen {};
    auto finish_key = [&] {
        if (key.empty())
            return;
        for (size_t l = 0; l < languages.size(); ++l) {
            if (!seen[l])
                fail(key_where, "\"" + key + "\" has no " + std::string(languages[l]) + " text");
        }
    };

    std::istringstream lines(content);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        auto const where = path.string() + ":" + std::to_string(number);
        if (!line.empty() && line.back() == '\r')
            fail(where, "a carriage return; the text files use line feeds only");
        if (line.empty() || line[0] == '#')
            continue;
        if (line.back() == ' ' || line.back() == '\t')
            fail(where, "white space at the end of the line; write a trailing space as \\s");
        if (line[0] != ' ') {
            finish_key();
            key = line;
            key_where = where;
            seen = {};
            if (!is_valid_key(key))
                fail(where, "\"" + key + "\" is not a key (a-z, 0-9 and _, one dot, 6 to 37 characters)");
            if (key.substr(0, key.find('.')) != family)
                fail(where, "\"" + key + "\" belongs in " + key.substr(0, key.find('.')) + ".txt");
            if (auto const [it, fresh] = catalogue.origin.emplace(key, where); !fresh)
                fail(where, "\"" + key + "\" is given twice; first at " + it->second);
            continue;
        }
        if (key.empty())
            fail(where, "a text before the first key");
        auto const start = line.find_first_not_of(' ');
        auto const colon = line.find(':', start);
        if (colon == std::string::npos)
            fail(where, "expected \"CODE: TEXT\"");
        auto const code = line.substr(start, colon - start);
        auto const language = std::ranges::find(languages, std::string_view(code));
        if (language == languages.end())
            fail(where, "\"" + code + "\" is not one of the ten languages");
        auto const l = static_cast<size_t>(language - languages.begin());
        if (seen[l])
            fail(where, "a second " + code + " text for \"" + key + "\"");
        seen[l] = true;
        std::string_view raw = std::string_view(line).substr(colon + 1);
        if (!raw.empty()) {
            if (raw[0] != ' ')
                fail(where, "expected a space after \"" + code + ":\"");
            raw.remove_prefix(1);
        }
        catalogue.tables[l][key] = unescape(raw, where);
    }
    finish_key();
}

// The names of the "%{name}" placeholders of a text.
std::set<std::string> placeholders(std::string_view text)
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
void check_placeholders(Catalogue const& catalogue)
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
                    fail(catalogue.origin.at(key),
                        "the " + std::string(languages[l]) + " text of \"" + key + "\" uses %{" + name
                            + "}, which the English text does not give");
            }
        }
    }
}

// One table in the counted form the program reads: the entry count and ";", then per entry the
// byte lengths "KEY,TEXT;" and the key's and the text's bytes.
std::string counted_table(Table const& table)
{
    std::string out = std::to_string(table.size()) + ";";
    for (auto const& [key, text] : table)
        out += std::to_string(key.size()) + "," + std::to_string(text.size()) + ";" + key + text;
    return out;
}

// A C++ string literal of arbitrary bytes, split into lines of moderate length.
std::string literal(std::string_view bytes)
{
    std::string out = "    \"";
    size_t column = 0;
    for (char c : bytes) {
        auto const u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F || c == '?') {
            // Octal escapes take at most three digits, so a digit after one stays a digit.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", u);
            out += escape;
        } else {
            out += c;
        }
        // Break only before an ASCII byte, so no UTF-8 sequence is split across literals.
        if (++column >= 100 && u < 0x80) {
            out += "\"\n    \"";
            column = 0;
        }
    }
    out += "\"";
    return out;
}

int make_tables(std::filesystem::path const& out_path, std::vector<std::filesystem::path> const& families)
{
    Catalogue catalogue;
    for (auto const& path : families)
        read_family(path, catalogue);
    check_placeholders(catalogue);

    std::string data;
    std::string entries;
    for (size_t l = 0; l < languages.size(); ++l) {
        auto const table = counted_table(catalogue.tables[l]);
        entries += "    { \"" + std::string(languages[l]) + "\", std::string_view(all_tables + "
            + std::to_string(data.size()) + ", " + std::to_string(table.size()) + ") },\n";
        data += table;
    }

    std::string out;
    out += "// Made by the build from app/i18n/texts; do not edit.\n\n";
    out += "#include \"app/i18n/internal/embedded_tables.h\"\n\n";
    out += "namespace vumo::app::internal {\n\nnamespace {\n\n";
    out += "// The ten tables back to back, in the order of the language codes.\n";
    out += "constexpr char all_tables[] =\n" + literal(data) + ";\n\n";
    out += "constexpr EmbeddedTable tables[] = {\n" + entries + "};\n\n";
    out += "} // namespace\n\n";
    out += "std::span<EmbeddedTable const> embedded_tables()\n{\n    return tables;\n}\n\n";
    out += "} // namespace vumo::app::internal\n";
    write_if_changed(out_path, out);
    return 0;
}

// The first argument of each call that names a text, when it is a string literal:
// translate_or_key("k"...), translate_key(locale, "k"), text_key("k"), and counted_key("base", ...)
// for a pair of counted texts. Line comments are skipped, so a call shown in a comment does not
// count.
int list_used_keys(std::filesystem::path const& out_path, std::filesystem::path const& root,
    std::vector<std::filesystem::path> const& sources)
{
    struct Call {
        std::string_view name;
        bool key_is_second;
        bool counted;
    };
    constexpr Call calls[] = {
        { "translate_or_key(", false, false },
        { "translate_key(", true, false },
        { "text_key(", false, false },
        { "counted_key(", false, true },
    };
    std::set<std::tuple<std::string, bool, std::string>> found;
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    for (auto const& path : sources) {
        auto const shown = std::filesystem::relative(path, root).generic_string();
        // Line comments become blanks, keeping every line feed, so that positions keep their lines
        // and a call may span lines as the formatter breaks it.
        std::string code = read_file(path);
        for (size_t comment = code.find("//"); comment != code.npos; comment = code.find("//", comment)) {
            while (comment < code.size() && code[comment] != '\n')
                code[comment++] = ' ';
        }
        for (auto const& call : calls) {
            for (size_t at = code.find(call.name); at != code.npos; at = code.find(call.name, at + 1)) {
                // A longer name that ends in this one (my_text_key() is no text_key()).
                if (at > 0 && (std::isalnum(static_cast<unsigned char>(code[at - 1])) || code[at - 1] == '_'))
                    continue;
                size_t arg = at + call.name.size();
                if (call.key_is_second) {
                    // Past the first argument, which may hold calls of its own.
                    int depth = 0;
                    while (arg < code.size() && !(depth == 0 && (code[arg] == ',' || code[arg] == ')'))) {
                        depth += code[arg] == '(' ? 1 : code[arg] == ')' ? -1 : 0;
                        ++arg;
                    }
                    if (arg >= code.size() || code[arg] != ',')
                        continue;
                    ++arg;
                }
                while (arg < code.size() && is_space(code[arg]))
                    ++arg;
                if (arg >= code.size() || code[arg] != '"')
                    continue;
                auto const end = code.find('"', arg + 1);
                if (end == code.npos)
                    continue;
                auto const line = 1 + std::count(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(arg), '\n');
                found.emplace(code.substr(arg + 1, end - arg - 1), call.counted, shown + ":" + std::to_string(line));
            }
        }
    }

    std::string out;
    out += "// Made by the build from the application's sources; do not edit.\n";
    out += "#pragma once\n\n#include <string_view>\n\nnamespace vumo::app::internal {\n\n";
    out += "// A key that the code asks for; a counted one is the base of a _one/_other or _one/_many pair.\n";
    out += "struct UsedTextKey {\n    std::string_view key;\n    bool counted;\n    std::string_view where;\n};\n\n";
    out += "inline constexpr UsedTextKey used_text_keys[] = {\n";
    for (auto const& [key, counted, where] : found)
        out += "    { \"" + key + "\", " + (counted ? "true" : "false") + ", \"" + where + "\" },\n";
    if (found.empty())
        out += "    { \"\", false, \"\" },\n";
    out += "};\n\n} // namespace vumo::app::internal\n";
    write_if_changed(out_path, out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "tables")
        return make_tables(args[1], { args.begin() + 2, args.end() });
    if (args.size() >= 3 && args[0] == "used-keys")
        return list_used_keys(args[1], args[2], { args.begin() + 3, args.end() });
    std::fprintf(stderr,
        "usage: make_translations tables OUT.cpp FAMILY.txt...\n"
        "       make_translations used-keys OUT.h ROOT SOURCE...\n");
    return 2;
}
