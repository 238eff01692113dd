#include "core/tests/burst_files.h"
#include "platform/utf.h"

#include <windows.h>

namespace vumo::test {

using namespace std::chrono_literals;

namespace {

// One word for the shell, whatever the text holds (no double quotes: the whole command sits in
// them).
std::string shell_quoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::optional<std::chrono::milliseconds> make_files_fast(
    std::string const& folder, std::string const& prefix, int count)
{
    auto const started = std::chrono::steady_clock::now();
    using UnixName = char*(CDECL*)(LPCWSTR);
    auto const unix_name = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unix_name) {
        char* const unix_folder = unix_name(to_wide_nul(folder).c_str());
        if (!unix_folder)
            return std::nullopt;
        auto command = to_wide_nul("/bin/sh -c \"cd " + shell_quoted(unix_folder) + " && seq -f "
            + shell_quoted(prefix + "%.0f") + " " + std::to_string(count) + " | xargs touch\"");
        HeapFree(GetProcessHeap(), 0, unix_folder);
        STARTUPINFOW startup { sizeof(startup) };
        PROCESS_INFORMATION process {};
        if (!CreateProcessW(L"\\\\?\\unix\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                &startup, &process))
            return std::nullopt;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        // The handle of a Linux process does not wait for it: wait for its last file instead.
        auto const last = to_wide_nul(folder + "\\" + prefix + std::to_string(count));
        while (GetFileAttributesW(last.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (std::chrono::steady_clock::now() - started > 30s)
                return std::nullopt;
            Sleep(5);
        }
    } else {
        for (int k = 1; k <= count; ++k) {
            auto const wide = to_wide_nul(folder + "\\" + prefix + std::to_string(k));
            HANDLE const file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE)
                return std::nullopt;
            CloseHandle(file);
        }
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
}

} // namespace vumo::test
