#include "app/platform/program_starts.h"

#include "core/model/lower_case.h"
#include "platform/os_error.h"
#include "platform/utf.h"

namespace vumo::app {

namespace {

std::string_view trim_start(std::string_view text)
{
    auto const trimmed = trim_unicode_whitespace(text);
    if (trimmed.empty())
        return {};
    return text.substr(size_t(trimmed.data() - text.data()));
}

std::string program_word(std::string_view program)
{
    std::string word = core::to_lower(program);
    if (word.ends_with(".exe"))
        word.resize(word.size() - 4);
    return word;
}

std::string escape_semicolons(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == ';')
            out += '\\';
        out += c;
    }
    return out;
}

// The text in double quotes, its trailing backslashes doubled so that they do not escape the
// closing quote.
std::string quoted(std::string_view text)
{
    size_t backslashes = 0;
    while (backslashes < text.size() && text[text.size() - 1 - backslashes] == '\\')
        ++backslashes;
    std::string out = "\"";
    out += text;
    out.append(backslashes, '\\');
    out += '"';
    return out;
}

} // namespace

TerminalCommand split_terminal_command(std::string_view text)
{
    std::string_view const command = trim_unicode_whitespace(text);
    if (command.starts_with('"')) {
        auto const close = command.find('"', 1);
        if (close != std::string_view::npos)
            return { std::string(command.substr(1, close - 1)), std::string(trim_start(command.substr(close + 1))) };
    }
    for (size_t i = 0; i < command.size();) {
        size_t const start = i;
        auto const c = decode_utf8(command, i, Surrogates::Allow);
        if (c && is_white_space(*c))
            return { std::string(command.substr(0, start)), std::string(trim_start(command.substr(i))) };
    }
    return { std::string(command), {} };
}

std::optional<std::string> terminal_tab_parameters(TerminalCommand const& command, std::string_view folder)
{
    std::string const word = program_word(command.program);
    if (word != "cmd" && word != "pwsh" && word != "powershell")
        return std::nullopt;
    // A drive's root ends in a backslash, which would escape the closing quote.
    std::string parameters = "-d " + quoted(escape_semicolons(folder)) + " " + word;
    if (!command.arguments.empty())
        parameters += " " + escape_semicolons(command.arguments);
    return parameters;
}

bool is_windows_terminal(std::string_view program)
{
    std::string const lower = core::to_lower(program);
    return lower == "wt" || lower == "wt.exe";
}

std::string shell_parameters(std::vector<std::string> const& arguments)
{
    std::string out;
    for (auto const& argument : arguments) {
        if (!out.empty())
            out += ' ';
        out += quoted(argument);
    }
    return out;
}

std::string command_line_argument(std::string_view argument)
{
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos)
        return std::string(argument);
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            out.append(backslashes * 2 + 1, '\\');
        else
            out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

} // namespace vumo::app
