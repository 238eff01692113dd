#include "app/host_pipes.h"

#include <windows.h>

#include <string>

namespace vumo::app {

core::LineReader standard_input_lines()
{
    HANDLE const input = GetStdHandle(STD_INPUT_HANDLE);
    return core::LineReader([input](std::span<uint8_t> buffer) -> core::IoResult<size_t> {
        DWORD got = 0;
        if (!ReadFile(input, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            DWORD const code = GetLastError();
            if (code == ERROR_BROKEN_PIPE)
                return size_t { 0 };
            return core::IoError::from_os_code(static_cast<int32_t>(code));
        }
        return size_t { got };
    });
}

bool write_standard_output_line(std::string_view line)
{
    HANDLE const output = GetStdHandle(STD_OUTPUT_HANDLE);
    std::string text(line);
    text.push_back('\n');
    size_t done = 0;
    while (done < text.size()) {
        DWORD wrote = 0;
        if (!WriteFile(output, text.data() + done, static_cast<DWORD>(text.size() - done), &wrote, nullptr)
            || wrote == 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace vumo::app
