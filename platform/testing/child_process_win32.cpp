#include "platform/handle.h"
#include "platform/locked.h"
#include "platform/testing/child_process.h"
#include "platform/thread.h"
#include "platform/utf.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

namespace vumo::test {

namespace {

// Sets the child's variables in this process while it starts (a child copies its parent's
// environment) and puts the old values back afterwards.
class ScopedVariables {
public:
    explicit ScopedVariables(std::vector<std::pair<std::wstring, std::optional<std::wstring>>> const& variables)
    {
        for (auto const& [name, value] : variables) {
            std::optional<std::wstring> old;
            if (DWORD const size = GetEnvironmentVariableW(name.c_str(), nullptr, 0); size > 0) {
                std::wstring text(size, L'\0');
                text.resize(GetEnvironmentVariableW(name.c_str(), text.data(), size));
                old = std::move(text);
            }
            m_old.emplace_back(name, std::move(old));
            SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
        }
    }
    ~ScopedVariables()
    {
        for (auto it = m_old.rbegin(); it != m_old.rend(); ++it)
            SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
    ScopedVariables(ScopedVariables const&) = delete;
    ScopedVariables& operator=(ScopedVariables const&) = delete;

private:
    std::vector<std::pair<std::wstring, std::optional<std::wstring>>> m_old;
};

} // namespace

struct ChildProcess::State {
    UniqueKernelHandle process;
    DWORD id = 0;
    UniqueFile read_end;
    Locked<std::string> output;
    Thread reader;
};

std::wstring own_test_program()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD const length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring program_beside_test(std::wstring_view name)
{
    std::wstring const path = own_test_program();
    return path.substr(0, path.find_last_of(L"\\/") + 1) + std::wstring(name);
}

std::wstring own_test_case(std::wstring_view test)
{
    return command_line(own_test_program(), L"--gtest_also_run_disabled_tests --gtest_filter=" + std::wstring(test));
}

std::wstring command_line(std::wstring_view program, std::wstring_view arguments)
{
    return L"\"" + std::wstring(program) + L"\" " + std::wstring(arguments);
}

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess()
{
    if (m_state && running())
        terminate();
}

bool ChildProcess::start(std::wstring command, ChildOptions const& options)
{
    auto state = std::make_unique<State>();
    SECURITY_ATTRIBUTES inherit { sizeof(inherit), nullptr, TRUE };
    UniqueFile write_end, input_read, input_write;
    if (!CreatePipe(state->read_end.put(), write_end.put(), &inherit, 0)) {
        ADD_FAILURE() << "CreatePipe: " << GetLastError();
        return false;
    }
    SetHandleInformation(state->read_end.get(), HANDLE_FLAG_INHERIT, 0);
    if (options.input) {
        if (!CreatePipe(input_read.put(), input_write.put(), &inherit, 0)) {
            ADD_FAILURE() << "CreatePipe: " << GetLastError();
            return false;
        }
        SetHandleInformation(input_write.get(), HANDLE_FLAG_INHERIT, 0);
    }
    STARTUPINFOW startup {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = options.input ? input_read.get() : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = write_end.get();
    startup.hStdError = write_end.get();
    DWORD const flags = options.no_window ? CREATE_NO_WINDOW : 0;
    PROCESS_INFORMATION info {};
    bool started = false;
    {
        ScopedVariables const variables(options.environment);
        started = options.token
            ? CreateProcessAsUserW(static_cast<HANDLE>(options.token), nullptr, command.data(), nullptr, nullptr, TRUE,
                flags, nullptr, nullptr, &startup, &info)
            : CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &info);
    }
    if (!started) {
        ADD_FAILURE() << "cannot start " << to_utf8(command) << ": " << GetLastError();
        return false;
    }
    state->process.reset(info.hProcess);
    UniqueKernelHandle const thread(info.hThread);
    state->id = info.dwProcessId;
    // Only the child holds the write end now, so that the pipe can run dry.
    write_end.reset();
    input_read.reset();
    if (options.input) {
        DWORD written = 0;
        if (!options.input->empty()
            && !WriteFile(
                input_write.get(), options.input->data(), static_cast<DWORD>(options.input->size()), &written, nullptr))
            ADD_FAILURE() << "cannot write the child's input: " << GetLastError();
        input_write.reset();
    }

    State* const raw = state.get();
    auto reader = Thread::spawn("child-output", [raw](std::stop_token stop) {
        char buffer[4096];
        while (!stop.stop_requested()) {
            DWORD available = 0;
            if (!PeekNamedPipe(raw->read_end.get(), nullptr, 0, nullptr, &available, nullptr))
                return;
            if (available == 0) {
                if (WaitForSingleObject(raw->process.get(), 20) == WAIT_OBJECT_0) {
                    if (PeekNamedPipe(raw->read_end.get(), nullptr, 0, nullptr, &available, nullptr) && available)
                        continue;
                    return;
                }
                continue;
            }
            DWORD read = 0;
            if (!ReadFile(raw->read_end.get(), buffer, std::min<DWORD>(available, sizeof(buffer)), &read, nullptr))
                return;
            raw->output.with_locked([&](std::string& output) { output.append(buffer, read); });
        }
    });
    if (!reader) {
        ADD_FAILURE() << "cannot read the child's output: " << reader.error().to_string();
        TerminateProcess(state->process.get(), 99);
        return false;
    }
    state->reader = std::move(*reader);
    m_state = std::move(state);
    return true;
}

uint32_t ChildProcess::id() const { return m_state ? m_state->id : 0; }

void* ChildProcess::handle() const { return m_state ? m_state->process.get() : nullptr; }

bool ChildProcess::running() const { return m_state && WaitForSingleObject(m_state->process.get(), 0) == WAIT_TIMEOUT; }

std::optional<uint32_t> ChildProcess::wait(std::chrono::milliseconds limit)
{
    if (!m_state || WaitForSingleObject(m_state->process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    // The reader ends by itself once the pipe is empty.
    m_state->reader.join();
    DWORD code = 0;
    if (!GetExitCodeProcess(m_state->process.get(), &code))
        return std::nullopt;
    return code;
}

void ChildProcess::terminate(uint32_t exit_code)
{
    if (!m_state)
        return;
    TerminateProcess(m_state->process.get(), exit_code);
    WaitForSingleObject(m_state->process.get(), INFINITE);
    m_state->reader.join();
}

std::string ChildProcess::output() const
{
    return m_state ? m_state->output.with_locked([](std::string const& output) { return output; }) : std::string();
}

ChildRun run_child(std::wstring command, std::chrono::milliseconds limit, ChildOptions const& options)
{
    ChildProcess child;
    ChildRun run;
    if (!child.start(std::move(command), options))
        return run;
    if (auto const code = child.wait(limit)) {
        run.exit_code = *code;
    } else {
        ADD_FAILURE() << "the child did not end within " << limit.count() << " ms";
        child.terminate();
    }
    run.output = child.output();
    return run;
}

} // namespace vumo::test
