#include "app/host_pipes.h"
#include "platform/environment.h"
#include "platform/utf.h"
#include "platform/windows/process.h"

#include <fmt/core.h>

#include <windows.h>

#include <string>

namespace vumo::app {

core::LineReader pipe_lines(void* pipe)
{
    return core::LineReader([pipe](std::span<uint8_t> buffer) -> core::IoResult<size_t> {
        DWORD got = 0;
        if (!ReadFile(pipe, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            DWORD const code = GetLastError();
            if (code == ERROR_BROKEN_PIPE)
                return size_t { 0 };
            return core::IoError::from_os_code(static_cast<int32_t>(code));
        }
        return size_t { got };
    });
}

bool write_pipe_line(void* pipe, std::string_view line)
{
    std::string text(line);
    text.push_back('\n');
    return write_to_pipe(pipe, text).has_value();
}

core::LineReader standard_input_lines() { return pipe_lines(GetStdHandle(STD_INPUT_HANDLE)); }

bool write_standard_output_line(std::string_view line)
{
    return write_pipe_line(GetStdHandle(STD_OUTPUT_HANDLE), line);
}

Result<PipedChild> start_host_process(std::optional<std::wstring> const& program,
    std::vector<std::wstring> const& arguments, uint32_t creation_flags, std::string_view what)
{
    std::wstring const path = program ? *program : to_wide_nul(executable_path());
    if (path.empty())
        return Error::from_win32(GetLastError(), "the program's own path");
    std::wstring command = L"\"" + path + L"\"";
    for (auto const& argument : arguments)
        command += L" " + argument;
    auto child = VUMO_TRY(start_piped_child(path, command, creation_flags));
    assign_to_app_job(child.process.get());
    if (!child.input || !child.output) {
        TerminateProcess(child.process.get(), 1);
        return Error::from_kind(ErrorKind::Other, fmt::format("no pipes to the {}", what));
    }
    return child;
}

RunningHost::RunningHost(PipedChild child, Thread reader)
    : m_child(std::move(child))
    , m_reader(std::move(reader))
{
}

RunningHost::~RunningHost()
{
    TerminateProcess(m_child.process.get(), 1);
    m_child.input.reset();
    WaitForSingleObject(m_child.process.get(), 10'000);
    m_reader.join();
}

bool RunningHost::write_line(std::string_view line) { return write_pipe_line(m_child.input.get(), line); }

bool RunningHost::has_ended() const { return WaitForSingleObject(m_child.process.get(), 0) == WAIT_OBJECT_0; }

} // namespace vumo::app
