// Turns the translation text files (one per family of keys, each holding every language) into
// the tables the program embeds, and lists the keys the application's code asks for. It runs on
// the build machine, so it uses nothing but the standard library; every fault in a text file
// stops the build with the file and line, since a table the program cannot trust is worse than
// no build.
//
//     make_translations tables OUT.cpp FAMILY.txt...
//     make_translations used-keys OUT.h ROOT SOURCE...
//
// The text files' format and its reader are in text_files.h.

#include "text_files.h"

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

using namespace vumo::i18n_text_files;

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
    for (auto const& path : families) {
        if (auto fault = read_family(path.stem().string(), path.string(), read_file(path), catalogue))
            fail(fault->where, fault->what);
    }
    if (auto fault = check_placeholders(catalogue))
        fail(fault->where, fault->what);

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
