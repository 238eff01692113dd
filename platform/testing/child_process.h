#pragma once

// Programs a test starts in a process of their own: vumo.exe and the helper programs built beside
// the test program, or the test program itself with a filter. What a child writes to its standard
// output and error is collected on a thread of its own ("child-output"), so that a full pipe never
// holds the child. That thread stops once the child has ended and nothing is left to read, not at
// the end of the pipe: a process the child started (the desktop process Wine starts for a first
// window, say) may hold a copy of the write end for longer.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::test {

// The program `name` in the folder of the running test program.
std::wstring program_beside_test(std::wstring_view name);
// The running test program's own path.
std::wstring own_test_program();
// A command line that runs only the case `test` (a disabled one, "Suite.DISABLED_Name") of the
// running test program: for tests that need a second process of their own making.
std::wstring own_test_case(std::wstring_view test);

struct ChildOptions {
    // Variables set (or, with none, removed) for the child only.
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> environment;
    // What the child reads on its standard input, which then ends; without it the child shares
    // this process's standard input.
    std::optional<std::string> input;
    // A token (a HANDLE) to start the child with instead of this process's own.
    void* token = nullptr;
    // No console window of its own for a console program.
    bool no_window = false;
};

class ChildProcess {
public:
    ChildProcess();
    // A child still running is ended (exit code 99) and waited for.
    ~ChildProcess();
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    // Starts `command_line` (the program's path in quotes, then its arguments); false, with a test
    // failure naming the error, when it cannot.
    bool start(std::wstring command_line, ChildOptions const& options = {});

    uint32_t id() const;
    // The process handle (a HANDLE), for waits of the test's own.
    void* handle() const;
    bool running() const;
    // Waits at most `limit` for the child to end and for its output to be read: its exit code, or
    // none when it still runs.
    std::optional<uint32_t> wait(std::chrono::milliseconds limit);
    // Ends a child still running, with `exit_code`, and waits for its output.
    void terminate(uint32_t exit_code = 99);
    // Everything written so far; all of it once wait() gave the exit code.
    std::string output() const;
    bool wrote(std::string_view text) const { return output().find(text) != std::string::npos; }

    struct State;

private:
    std::unique_ptr<State> m_state;
};

struct ChildRun {
    uint32_t exit_code = 0xFFFFFFFF; // as when it could not start
    std::string output; // standard output and error together
};

// Starts `command_line`, waits at most `limit` (ending it, with a test failure, after that) and
// gives its exit code and output.
ChildRun run_child(
    std::wstring command_line, std::chrono::milliseconds limit = std::chrono::seconds(60), ChildOptions const& = {});

// `program` in quotes, a blank and `arguments`: a command line for ChildProcess::start.
std::wstring command_line(std::wstring_view program, std::wstring_view arguments);

} // namespace vumo::test
