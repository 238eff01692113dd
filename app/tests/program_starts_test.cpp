#include "app/platform/program_starts.h"
#include "app/app_error.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>

using namespace vumo;
using namespace vumo::app;

TEST(ProgramStarts, TerminalCommandsSplitIntoProgramAndArguments)
{
    struct {
        char const* text;
        TerminalCommand command;
    } const cases[] = {
        { "powershell.exe -NoLogo", { "powershell.exe", "-NoLogo" } },
        { "\"C:\\Program Files\\Git\\bin\\bash.exe\"   --login -i", { "C:\\Program Files\\Git\\bin\\bash.exe", "--login -i" } },
        { "  wt  ", { "wt", "" } },
        { "\"unclosed quote", { "\"unclosed", "quote" } },
        { "cmd\xE3\x80\x80/k dir", { "cmd", "/k dir" } },
        { "", { "", "" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split_terminal_command(c.text), c.command);
    }
}

TEST(ProgramStarts, ShellProgramsOpenAsTabsOfWindowsTerminal)
{
    struct {
        char const* name;
        TerminalCommand command;
        char const* folder;
        std::optional<std::string> parameters;
    } const cases[] = {
        { "a semicolon in the folder and the arguments", { "powershell.exe", "-NoLogo; exit" }, "C:\\a;b",
            "-d \"C:\\a\\;b\" powershell -NoLogo\\; exit" },
        { "a drive's root, in any letter case", { "CMD.EXE", "" }, "C:\\", "-d \"C:\\\\\" cmd" },
        { "pwsh", { "pwsh", "-nop" }, "D:\\work", "-d \"D:\\work\" pwsh -nop" },
        { "another program", { "bash.exe", "" }, "C:\\", std::nullopt },
        { "a program that only ends like a shell", { "mycmd", "" }, "C:\\", std::nullopt },
        { "Windows Terminal itself", { "wt", "" }, "C:\\", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminal_tab_parameters(c.command, c.folder), c.parameters);
    }
    EXPECT_TRUE(is_windows_terminal("WT.exe"));
    EXPECT_FALSE(is_windows_terminal("wtf.exe"));
}

TEST(ProgramStarts, ArgumentsAreQuotedSoThatTheyArriveWhole)
{
    EXPECT_EQ(shell_parameters({}), "");
    EXPECT_EQ(shell_parameters({ "a b", "C:\\dir\\", "x" }), "\"a b\" \"C:\\dir\\\\\" \"x\"");

    struct {
        char const* argument;
        char const* written;
    } const cases[] = {
        { "plain", "plain" },
        { "", "\"\"" },
        { "two words", "\"two words\"" },
        { "say \"hi\"", "\"say \\\"hi\\\"\"" },
        { "C:\\my dir\\", "\"C:\\my dir\\\\\"" },
        { "C:\\dir\\file", "C:\\dir\\file" },
        { "a\\\\\"b", "\"a\\\\\\\\\\\"b\"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(command_line_argument(c.argument), c.written);
    }
}

TEST(ProgramStarts, ProgramsStartWithoutBeingWaitedFor)
{
    EXPECT_TRUE(start_program("cmd.exe", { "/c", "exit 3" }));
    auto const missing = start_program("C:\\no such folder\\program.exe", {});
    ASSERT_FALSE(missing);
    EXPECT_TRUE(std::holds_alternative<AppError::Io>(missing.error().which()));
}

TEST(ProgramStarts, MessagesReachAPipeThatListensAndFailOnOneThatDoesNot)
{
    std::string const name = "\\\\.\\pipe\\vumo-test-send-" + std::to_string(GetCurrentProcessId());
    std::wstring const wide = to_wide_nul(name);

    auto const absent = send_to_pipe(name + "-absent", {});
    ASSERT_FALSE(absent);
    auto const* io = std::get_if<AppError::Io>(&absent.error().which());
    ASSERT_TRUE(io);
    EXPECT_EQ(io->error.win32_code(), uint32_t(ERROR_FILE_NOT_FOUND));

    UniqueFile const server(CreateNamedPipeW(
        wide.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(server);
    std::string const message("open\0C:\\a.txt", 13);
    ASSERT_TRUE(send_to_pipe(name, { reinterpret_cast<uint8_t const*>(message.data()), message.size() }));
    char received[64] {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(server.get(), received, sizeof received, &read, nullptr));
    EXPECT_EQ(std::string(received, read), message);

    // The one instance of another pipe is taken by a client that stays connected: every open finds
    // it busy.
    std::wstring const taken = wide + L"-taken";
    UniqueFile const busy_server(
        CreateNamedPipeW(taken.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr));
    ASSERT_TRUE(busy_server);
    UniqueFile const taker(CreateFileW(taken.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(taker);
    auto const started = std::chrono::steady_clock::now();
    auto const busy = send_to_pipe(to_utf8(taken), {});
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().message(), "the pipe stayed busy");
    EXPECT_GE(std::chrono::steady_clock::now() - started, pipe_busy_limit);
}
