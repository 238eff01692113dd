#pragma once

// The command texts of the outside programs the user may put in place of the program's own
// work: the copy program (setting external_copy) that copies and moves, and the preview program
// (external_preview) that the Space key opens, with the message sent to it when the selection
// moves (external_preview_switch). A text is a command line with placeholders in braces; for the
// preview program it may instead name a local pipe to write one line into, with a command to
// start when the pipe is not there:
//
//     "C:\Tools\Copier.exe" {op} {sources} {dest}
//     pipe:\\.\pipe\Viewer.{sid} Viewer.Toggle|{file} || "C:\Tools\Viewer.exe" {file}
//
// Parsing and rendering are pure: they run on any thread and touch nothing. A text that cannot
// be used is an ExternalCommandError, whose English text reaches the log and the user's notice.

#include "platform/error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vumo::app {

struct CommandToken {
    enum class Kind : uint8_t {
        Literal,
        Op, // the copy program's operation word
        Sources, // every source path, quoted
        List, // the file that lists the sources, quoted
        Dest, // the destination folder, quoted
        File, // the item to preview
        Sid, // the user's security identifier
    };
    Kind kind = Kind::Literal;
    std::string text; // for a literal

    static CommandToken literal(std::string text) { return { Kind::Literal, std::move(text) }; }
    friend bool operator==(CommandToken const&, CommandToken const&) = default;
};

// A program as written in the setting and its argument template.
struct ProgramCommand {
    std::string program;
    std::vector<CommandToken> arguments;
    friend bool operator==(ProgramCommand const&, ProgramCommand const&) = default;
};

// The pipe form of the preview program: the pipe's name and the line to write, each a template,
// and the program to start when the pipe is not there.
struct PipeCommand {
    std::vector<CommandToken> pipe;
    std::vector<CommandToken> message;
    std::optional<ProgramCommand> fallback;
    friend bool operator==(PipeCommand const&, PipeCommand const&) = default;
};

// The parsed external_preview setting: nothing (the setting is empty), a program, or a pipe.
using PreviewCommand = std::variant<std::monostate, ProgramCommand, PipeCommand>;

class ExternalCommandError {
public:
    enum class Kind : uint8_t {
        NoProgram,
        Unknown, // detail: the placeholder's name as written
        Unclosed,
        Unopened,
        Quote, // detail: the path
        NoPipe,
        BadPipe, // detail: the text that was taken for the pipe's name
        NoMessage,
        NoSid,
        NotUnicode, // detail: the path, made valid for showing
        PipeForCopy,
    };
    ExternalCommandError(Kind kind, std::string detail = {})
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }
    Kind kind() const { return m_kind; }
    std::string const& detail() const { return m_detail; }
    // "unknown placeholder {name}", "a path with a quote in it: C:\a\"b", ...
    std::string to_string() const;
    friend bool operator==(ExternalCommandError const&, ExternalCommandError const&) = default;

private:
    Kind m_kind;
    std::string m_detail;
};

// The program and its arguments. `for_preview` chooses the placeholders a template may use
// ({file} and {sid} for the preview program; {op}, {sources}, {list}, {dest} and {sid} for the
// copy program) and the ones added when the arguments name no item: {file}, or {sources} {dest}.
// An unquoted program path may hold blanks as long as it ends in ".exe".
Result<ProgramCommand, ExternalCommandError> resolve_external_program(std::string_view text, bool for_preview);

// One template: "{{" and "}}" stand for braces, everything outside braces is literal.
Result<std::vector<CommandToken>, ExternalCommandError> parse_command_template(
    std::string_view text, bool for_preview);

Result<PreviewCommand, ExternalCommandError> parse_preview_command(std::string_view text);

// A path as one argument: a drive's root ("D:\") as it is, any other path without its trailing
// backslashes and in double quotes, so that a program's command-line parser does not read the
// closing quote as escaped. A path holding a double quote cannot be written: Quote.
Result<std::string, ExternalCommandError> quote_path_argument(std::string_view path);

// What the placeholders stand for when a template is rendered; an absent optional leaves its
// placeholder out ({sid} alone fails instead: NoSid).
struct CommandValues {
    std::string op;
    std::vector<std::string> sources;
    std::optional<std::string> list;
    std::optional<std::string> dest;
    std::optional<std::string> file;
    std::optional<std::string> sid;
};

// The argument tokens as one command-line tail: literals and {op} and {sid} as they are, paths
// quoted (quote_path_argument), the sources separated by single blanks.
Result<std::string, ExternalCommandError> render_command_arguments(
    std::vector<CommandToken> const& tokens, CommandValues const& values);

// A pipe template (its name or its message): literals as they are, {sid} as the SID text (NoSid
// when absent) and {file} as the item's path as plain text, which must then be valid Unicode
// (NotUnicode); an absent item writes nothing. Other placeholders write nothing.
Result<std::string, ExternalCommandError> render_pipe_template(std::vector<CommandToken> const& tokens,
    std::optional<std::string_view> sid, std::optional<std::string_view> file);

// Whether the tokens hold a {sid}.
bool uses_sid(std::vector<CommandToken> const& tokens);

} // namespace vumo::app
