#include "app/external/external_command.h"
#include "app/settings/legacy_tools.h"

#include <gtest/gtest.h>

using namespace vumo::app;

namespace {

using K = CommandToken::Kind;
using E = ExternalCommandError::Kind;

CommandToken lit(std::string text) { return CommandToken::literal(std::move(text)); }
CommandToken ph(K kind) { return { kind, {} }; }

} // namespace

TEST(ExternalCommand, ProgramsAndTheirArgumentsAreSplit)
{
    struct {
        char const* text;
        bool preview;
        char const* program;
        std::vector<CommandToken> arguments;
    } const cases[] = {
        // An unquoted path with blanks that ends in .exe: the flag follows, then the defaults.
        { "C:\\Program Files\\Copier\\copier.exe /q", false, "C:\\Program Files\\Copier\\copier.exe",
            { lit("/q "), ph(K::Sources), lit(" "), ph(K::Dest) } },
        // The only .exe is followed by a letter: the program ends at the first blank.
        { "C:\\Tools\\a.exex b.exe2", true, "C:\\Tools\\a.exex", { lit("b.exe2 "), ph(K::File) } },
        { "\"C:\\My Tools\\view.exe\" -p {file}", true, "C:\\My Tools\\view.exe", { lit("-p "), ph(K::File) } },
        // No closing quote: the rest is the program, there are no arguments.
        { "\"C:\\My Tools\\view.exe -p", true, "C:\\My Tools\\view.exe -p", { ph(K::File) } },
        // Doubled braces are literal: the default {file} is still added.
        { "viewer {{file}}", true, "viewer", { lit("{file} "), ph(K::File) } },
        { "copier.exe {op} *{list} {dest}", false, "copier.exe",
            { ph(K::Op), lit(" *"), ph(K::List), lit(" "), ph(K::Dest) } },
        { "  viewer.EXE\t{sid} ", true, "viewer.EXE", { ph(K::Sid), lit(" "), ph(K::File) } },
        // A non-breaking space ends a program as a blank does.
        { "viewer\xC2\xA0-x", true, "viewer", { lit("-x "), ph(K::File) } },
        { "viewer", true, "viewer", { ph(K::File) } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const parsed = resolve_external_program(c.text, c.preview);
        ASSERT_TRUE(parsed) << parsed.error().to_string();
        EXPECT_EQ(parsed->program, c.program);
        EXPECT_EQ(parsed->arguments, c.arguments);
    }
}

TEST(ExternalCommand, UnusableTextsAreRefusedWithTheirReason)
{
    struct {
        char const* text;
        bool preview;
        E kind;
        char const* message;
    } const cases[] = {
        { "", false, E::NoProgram, "the command has no program" },
        { "\"\" {file}", true, E::NoProgram, "the command has no program" },
        { "viewer {File}", true, E::Unknown, "unknown placeholder {File}" },
        { "viewer {}", true, E::Unknown, "unknown placeholder {}" },
        { "viewer {sources}", true, E::Unknown, "unknown placeholder {sources}" },
        { "copier {file}", false, E::Unknown, "unknown placeholder {file}" },
        { "viewer {file", true, E::Unclosed, "a { without its }" },
        { "viewer {", true, E::Unclosed, "a { without its }" },
        { "viewer file}", true, E::Unopened, "a } without its {" },
        { "PIPE:\\\\.\\pipe\\x msg", false, E::PipeForCopy, "a named pipe is only for the preview program" },
        { "  pipe:\\\\.\\pipe\\x msg", false, E::PipeForCopy, "a named pipe is only for the preview program" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const parsed = resolve_external_program(c.text, c.preview);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind(), c.kind);
        EXPECT_EQ(parsed.error().to_string(), c.message);
    }
}

TEST(ExternalCommand, PreviewSettingsAreAProgramOrAPipe)
{
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*parse_preview_command("  \t")));

    auto const quicklook = parse_preview_command(
        "pipe:\\\\.\\pipe\\QuickLook.App.Pipe.{sid} QuickLook.App.PipeMessages.Toggle|{file} || \"C:\\QL\\QuickLook.exe\" {file}");
    ASSERT_TRUE(quicklook) << quicklook.error().to_string();
    auto const& pipe = std::get<PipeCommand>(*quicklook);
    EXPECT_EQ(pipe.pipe, (std::vector { lit("\\\\.\\pipe\\QuickLook.App.Pipe."), ph(K::Sid) }));
    EXPECT_EQ(pipe.message, (std::vector { lit("QuickLook.App.PipeMessages.Toggle|"), ph(K::File) }));
    ASSERT_TRUE(pipe.fallback);
    EXPECT_EQ(pipe.fallback->program, "C:\\QL\\QuickLook.exe");

    // A double bar without a blank before it belongs to the message.
    auto const joined = parse_preview_command("Pipe:\\\\.\\PIPE\\v a|| b");
    ASSERT_TRUE(joined);
    auto const& no_fallback = std::get<PipeCommand>(*joined);
    EXPECT_EQ(no_fallback.message, (std::vector { lit("a|| b") }));
    EXPECT_FALSE(no_fallback.fallback);
    // At the very end, with a blank before it, it is the separator of an empty fallback.
    auto const trailing = parse_preview_command("pipe:\\\\.\\pipe\\v a ||");
    ASSERT_TRUE(trailing);
    EXPECT_EQ(std::get<PipeCommand>(*trailing).message, (std::vector { lit("a") }));

    auto const program = parse_preview_command("viewer.exe");
    ASSERT_TRUE(program);
    EXPECT_EQ(std::get<ProgramCommand>(*program).arguments, (std::vector { ph(K::File) }));
}

TEST(ExternalCommand, BadPipeFormsAreRefused)
{
    struct {
        char const* text;
        E kind;
        char const* message;
    } const cases[] = {
        { "pipe:", E::NoPipe, "the pipe form has no pipe name" },
        { "pipe:   || viewer", E::NoPipe, "the pipe form has no pipe name" },
        { "pipe:\\\\.\\pipe\\ msg", E::BadPipe, "not a local pipe name: \\\\.\\pipe\\" },
        { "pipe:\\\\server\\pipe\\x msg", E::BadPipe, "not a local pipe name: \\\\server\\pipe\\x" },
        { "pipe:\\\\.\\pipe\\x", E::NoMessage, "the pipe form has no message" },
        { "pipe:\\\\.\\pipe\\x-{file} msg", E::Unknown, "unknown placeholder {file}" },
        { "pipe:\\\\.\\pipe\\x msg {op}", E::Unknown, "unknown placeholder {op}" },
        { "pipe:\\\\.\\pipe\\x msg || viewer {nope}", E::Unknown, "unknown placeholder {nope}" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto const parsed = parse_preview_command(c.text);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind(), c.kind);
        EXPECT_EQ(parsed.error().to_string(), c.message);
    }
}

TEST(ExternalCommand, ArgumentsAreRenderedWithQuotedPaths)
{
    auto const tokens = resolve_external_program("copier.exe {op} {sources} *{list} {dest} /u:{sid}", false);
    ASSERT_TRUE(tokens);
    CommandValues values;
    values.op = "Move";
    values.sources = { "C:\\a b\\x.txt", "C:\\dir\\\\", "D:\\" };
    values.list = "C:\\Temp\\list.txt";
    values.dest = "E:\\to\\";
    values.sid = "S-1-5-21-1";
    auto const rendered = render_command_arguments(tokens->arguments, values);
    ASSERT_TRUE(rendered) << rendered.error().to_string();
    EXPECT_EQ(*rendered, "Move \"C:\\a b\\x.txt\" \"C:\\dir\" D:\\ *\"C:\\Temp\\list.txt\" \"E:\\to\" /u:S-1-5-21-1");

    // Absent paths leave their placeholders out; an absent SID is an error.
    values.list.reset();
    values.dest.reset();
    EXPECT_EQ(render_command_arguments({ ph(K::List), lit("|"), ph(K::Dest) }, values).value(), "|");
    values.sid.reset();
    EXPECT_EQ(render_command_arguments({ ph(K::Sid) }, values).error().kind(), E::NoSid);
    EXPECT_EQ(render_command_arguments({ ph(K::Sid) }, values).error().to_string(), "the user's SID can't be read");

    values.sources = { "C:\\a\"b" };
    auto const quote = render_command_arguments({ ph(K::Sources) }, values);
    ASSERT_FALSE(quote);
    EXPECT_EQ(quote.error().to_string(), "a path with a quote in it: C:\\a\"b");
    // A path of backslashes alone keeps one.
    EXPECT_EQ(quote_path_argument("\\\\\\").value(), "\"\\\"");
}

TEST(ExternalCommand, PipeTemplatesTakeThePathAsPlainText)
{
    std::vector const message { lit("Toggle|"), ph(K::File), lit("@"), ph(K::Sid) };
    EXPECT_EQ(render_pipe_template(message, "S-1", "C:\\a b.txt").value(), "Toggle|C:\\a b.txt@S-1");
    EXPECT_EQ(render_pipe_template(message, "S-1", std::nullopt).value(), "Toggle|@S-1");
    EXPECT_EQ(render_pipe_template(message, std::nullopt, "C:\\x").error().kind(), E::NoSid);
    // A lone surrogate in WTF-8: not Unicode.
    auto const lone = render_pipe_template(message, "S-1", "C:\\\xED\xA0\x80.txt");
    ASSERT_FALSE(lone);
    EXPECT_EQ(lone.error().kind(), E::NotUnicode);
    EXPECT_TRUE(uses_sid(message));
    EXPECT_FALSE(uses_sid({ lit("x") }));
}

TEST(ExternalCommand, TheCommandsWrittenForOlderSettingsParse)
{
    auto const copy = resolve_external_program(teracopy_command("C:\\Program Files\\TeraCopy\\TeraCopy.exe"), false);
    ASSERT_TRUE(copy) << copy.error().to_string();
    EXPECT_EQ(copy->program, "C:\\Program Files\\TeraCopy\\TeraCopy.exe");
    for (auto const& program : { std::optional<std::string_view>("C:\\QL\\QuickLook.exe"),
             std::optional<std::string_view>() }) {
        auto const preview = parse_preview_command(quicklook_command(program));
        ASSERT_TRUE(preview) << preview.error().to_string();
        auto const& pipe = std::get<PipeCommand>(*preview);
        EXPECT_TRUE(uses_sid(pipe.pipe));
        EXPECT_EQ(pipe.fallback.has_value(), program.has_value());
    }
}
