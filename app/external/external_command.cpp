#include "app/external/external_command.h"

#include "platform/os_error.h"
#include "platform/utf.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace vumo::app {

namespace {

using Kind = ExternalCommandError::Kind;

ExternalCommandError fail(Kind kind, std::string detail = {}) { return ExternalCommandError(kind, std::move(detail)); }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (ascii_lower(text[i]) != ascii_lower(prefix[i]))
            return false;
    }
    return true;
}

// The characters of a text with where each begins; bytes that are not UTF-8 count as one
// character each that is not white space.
struct Char {
    size_t at = 0;
    bool white = false;
};
std::vector<Char> chars_of(std::string_view text)
{
    std::vector<Char> chars;
    size_t i = 0;
    while (i < text.size()) {
        size_t const at = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        chars.push_back({ at, c && is_white_space(*c) });
    }
    return chars;
}

// Where the first white-space character begins, and where the one after it begins.
std::optional<std::pair<size_t, size_t>> first_white_space(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        size_t const at = i;
        auto const c = decode_utf8(text, i, Surrogates::Allow);
        if (c && is_white_space(*c))
            return std::pair { at, i };
    }
    return std::nullopt;
}

bool is_white_at(std::string_view text, size_t at)
{
    if (at >= text.size())
        return false;
    auto const c = decode_utf8(text, at, Surrogates::Allow);
    return c && is_white_space(*c);
}

// Where an unquoted program ends: right after the first ".exe" that white space or the end
// follows, else at the first white space.
std::pair<std::string_view, std::string_view> split_unquoted(std::string_view text)
{
    for (size_t from = 0;;) {
        size_t found = std::string_view::npos;
        for (size_t i = from; i + 4 <= text.size(); ++i) {
            if (text[i] == '.' && ascii_lower(text[i + 1]) == 'e' && ascii_lower(text[i + 2]) == 'x'
                && ascii_lower(text[i + 3]) == 'e') {
                found = i;
                break;
            }
        }
        if (found == std::string_view::npos)
            break;
        size_t const end = found + 4;
        if (end == text.size() || is_white_at(text, end))
            return { text.substr(0, end), text.substr(end) };
        from = end;
    }
    if (auto const white = first_white_space(text))
        return { text.substr(0, white->first), text.substr(white->second) };
    return { text, {} };
}

bool names_an_item(CommandToken const& token)
{
    using K = CommandToken::Kind;
    return token.kind == K::Sources || token.kind == K::List || token.kind == K::Dest || token.kind == K::File;
}

void push_literal(std::vector<CommandToken>& tokens, std::string_view text)
{
    if (!tokens.empty() && tokens.back().kind == CommandToken::Kind::Literal)
        tokens.back().text += text;
    else
        tokens.push_back(CommandToken::literal(std::string(text)));
}

std::optional<CommandToken::Kind> placeholder(std::string_view name, bool for_preview)
{
    using K = CommandToken::Kind;
    if (name == "sid")
        return K::Sid;
    if (for_preview)
        return name == "file" ? std::optional(K::File) : std::nullopt;
    if (name == "sources")
        return K::Sources;
    if (name == "list")
        return K::List;
    if (name == "dest")
        return K::Dest;
    if (name == "op")
        return K::Op;
    return std::nullopt;
}

} // namespace

std::string ExternalCommandError::to_string() const
{
    switch (m_kind) {
    case Kind::NoProgram:
        return "the command has no program";
    case Kind::Unknown:
        return "unknown placeholder {" + m_detail + "}";
    case Kind::Unclosed:
        return "a { without its }";
    case Kind::Unopened:
        return "a } without its {";
    case Kind::Quote:
        return "a path with a quote in it: " + m_detail;
    case Kind::NoPipe:
        return "the pipe form has no pipe name";
    case Kind::BadPipe:
        return "not a local pipe name: " + m_detail;
    case Kind::NoMessage:
        return "the pipe form has no message";
    case Kind::NoSid:
        return "the user's SID can't be read";
    case Kind::NotUnicode:
        return "a path that isn't valid Unicode: " + m_detail;
    case Kind::PipeForCopy:
        return "a named pipe is only for the preview program";
    }
    return {};
}

Result<std::vector<CommandToken>, ExternalCommandError> parse_command_template(
    std::string_view text, bool for_preview)
{
    std::vector<CommandToken> tokens;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty())
            tokens.push_back(CommandToken::literal(std::exchange(literal, {})));
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (c == '{' && i + 1 < text.size() && text[i + 1] == '{') {
            literal += '{';
            ++i;
        } else if (c == '}' && i + 1 < text.size() && text[i + 1] == '}') {
            literal += '}';
            ++i;
        } else if (c == '}') {
            return fail(Kind::Unopened);
        } else if (c == '{') {
            size_t const close = text.find('}', i + 1);
            if (close == std::string_view::npos)
                return fail(Kind::Unclosed);
            std::string_view const name = text.substr(i + 1, close - i - 1);
            auto const kind = placeholder(name, for_preview);
            if (!kind)
                return fail(Kind::Unknown, std::string(name));
            flush();
            tokens.push_back({ *kind, {} });
            i = close;
        } else {
            literal += c;
        }
    }
    flush();
    return tokens;
}

Result<ProgramCommand, ExternalCommandError> resolve_external_program(std::string_view text, bool for_preview)
{
    text = trim_unicode_whitespace(text);
    if (!for_preview && starts_with_ignoring_case(text, "pipe:"))
        return fail(Kind::PipeForCopy);

    std::string_view program;
    std::string_view arguments;
    if (!text.empty() && text.front() == '"') {
        size_t const close = text.find('"', 1);
        if (close == std::string_view::npos) {
            program = text.substr(1);
        } else {
            program = text.substr(1, close - 1);
            arguments = text.substr(close + 1);
        }
    } else {
        std::tie(program, arguments) = split_unquoted(text);
    }
    program = trim_unicode_whitespace(program);
    arguments = trim_unicode_whitespace(arguments);
    if (program.empty())
        return fail(Kind::NoProgram);

    auto tokens = parse_command_template(arguments, for_preview);
    if (!tokens)
        return std::move(tokens).error();
    if (std::none_of(tokens->begin(), tokens->end(), names_an_item)) {
        if (!tokens->empty())
            push_literal(*tokens, " ");
        if (for_preview) {
            tokens->push_back({ CommandToken::Kind::File, {} });
        } else {
            tokens->push_back({ CommandToken::Kind::Sources, {} });
            tokens->push_back(CommandToken::literal(" "));
            tokens->push_back({ CommandToken::Kind::Dest, {} });
        }
    }
    return ProgramCommand { std::string(program), std::move(*tokens) };
}

Result<PreviewCommand, ExternalCommandError> parse_preview_command(std::string_view text)
{
    text = trim_unicode_whitespace(text);
    if (text.empty())
        return PreviewCommand {};
    if (!starts_with_ignoring_case(text, "pipe:")) {
        auto program = resolve_external_program(text, true);
        if (!program)
            return std::move(program).error();
        return PreviewCommand { std::move(*program) };
    }

    std::string_view const rest = text.substr(5);
    // The separator: "||" with white space before it and white space (or the end) after it.
    std::string_view pipe_part = rest;
    std::string_view fallback_text;
    auto const chars = chars_of(rest);
    for (size_t k = 1; k + 1 < chars.size(); ++k) {
        size_t const at = chars[k].at;
        if (rest[at] != '|' || rest[chars[k + 1].at] != '|' || !chars[k - 1].white)
            continue;
        if (k + 2 < chars.size() && !chars[k + 2].white)
            continue;
        pipe_part = rest.substr(0, at);
        fallback_text = rest.substr(at + 2);
        break;
    }

    pipe_part = trim_unicode_whitespace(pipe_part);
    if (pipe_part.empty())
        return fail(Kind::NoPipe);
    std::string_view name = pipe_part;
    std::string_view message;
    if (auto const white = first_white_space(pipe_part)) {
        name = pipe_part.substr(0, white->first);
        message = pipe_part.substr(white->first);
    }
    constexpr std::string_view pipe_prefix = "\\\\.\\pipe\\";
    if (!starts_with_ignoring_case(name, pipe_prefix) || name.size() <= pipe_prefix.size())
        return fail(Kind::BadPipe, std::string(name));
    message = trim_unicode_whitespace(message);
    if (message.empty())
        return fail(Kind::NoMessage);

    PipeCommand pipe;
    auto name_tokens = parse_command_template(name, true);
    if (!name_tokens)
        return std::move(name_tokens).error();
    if (std::any_of(name_tokens->begin(), name_tokens->end(),
            [](CommandToken const& t) { return t.kind == CommandToken::Kind::File; }))
        return fail(Kind::Unknown, "file");
    pipe.pipe = std::move(*name_tokens);
    auto message_tokens = parse_command_template(message, true);
    if (!message_tokens)
        return std::move(message_tokens).error();
    pipe.message = std::move(*message_tokens);

    fallback_text = trim_unicode_whitespace(fallback_text);
    if (!fallback_text.empty()) {
        auto fallback = resolve_external_program(fallback_text, true);
        if (!fallback)
            return std::move(fallback).error();
        pipe.fallback = std::move(*fallback);
    }
    return PreviewCommand { std::move(pipe) };
}

Result<std::string, ExternalCommandError> quote_path_argument(std::string_view path)
{
    if (path.find('"') != std::string_view::npos)
        return fail(Kind::Quote, std::string(path));
    if (path.size() >= 2 && path.ends_with(":\\"))
        return std::string(path);
    while (path.size() > 1 && path.back() == '\\')
        path.remove_suffix(1);
    return "\"" + std::string(path) + "\"";
}

Result<std::string, ExternalCommandError> render_command_arguments(
    std::vector<CommandToken> const& tokens, CommandValues const& values)
{
    using K = CommandToken::Kind;
    std::string out;
    auto quoted = [&](std::optional<std::string> const& path) -> Result<void, ExternalCommandError> {
        if (!path)
            return {};
        auto text = quote_path_argument(*path);
        if (!text)
            return std::move(text).error();
        out += *text;
        return {};
    };
    for (auto const& token : tokens) {
        Result<void, ExternalCommandError> done;
        switch (token.kind) {
        case K::Literal:
            out += token.text;
            break;
        case K::Op:
            out += values.op;
            break;
        case K::Sources:
            for (size_t i = 0; i < values.sources.size() && done; ++i) {
                if (i > 0)
                    out += ' ';
                done = quoted(values.sources[i]);
            }
            break;
        case K::List:
            done = quoted(values.list);
            break;
        case K::Dest:
            done = quoted(values.dest);
            break;
        case K::File:
            done = quoted(values.file);
            break;
        case K::Sid:
            if (!values.sid)
                return fail(Kind::NoSid);
            out += *values.sid;
            break;
        }
        if (!done)
            return std::move(done).error();
    }
    return out;
}

Result<std::string, ExternalCommandError> render_pipe_template(
    std::vector<CommandToken> const& tokens, std::optional<std::string_view> sid, std::optional<std::string_view> file)
{
    std::string out;
    for (auto const& token : tokens) {
        switch (token.kind) {
        case CommandToken::Kind::Literal:
            out += token.text;
            break;
        case CommandToken::Kind::Sid:
            if (!sid)
                return fail(Kind::NoSid);
            out += *sid;
            break;
        case CommandToken::Kind::File:
            if (file) {
                if (!is_valid_utf8(*file))
                    return fail(Kind::NotUnicode, to_valid_utf8(*file));
                out += *file;
            }
            break;
        default:
            break;
        }
    }
    return out;
}

bool uses_sid(std::vector<CommandToken> const& tokens)
{
    return std::any_of(
        tokens.begin(), tokens.end(), [](CommandToken const& t) { return t.kind == CommandToken::Kind::Sid; });
}

} // namespace vumo::app
