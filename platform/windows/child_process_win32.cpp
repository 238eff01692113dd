#include "platform/windows/child_process.h"

#include <windows.h>

#include <mutex>
#include <vector>

namespace vumo {

namespace {

Error last_error(std::string_view context) { return Error::from_win32(GetLastError(), context); }

std::mutex& start_lock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

Result<PipedChild> start_piped_child(std::wstring const& program, std::wstring command_line, uint32_t creation_flags)
{
    std::lock_guard guard(start_lock());
    SECURITY_ATTRIBUTES inherit { sizeof(inherit), nullptr, TRUE };
    PipedChild child;
    UniqueKernelHandle child_input, child_output;
    if (!CreatePipe(child_input.put(), child.input.put(), &inherit, 0))
        return last_error("CreatePipe");
    if (!CreatePipe(child.output.put(), child_output.put(), &inherit, 0))
        return last_error("CreatePipe");
    if (!SetHandleInformation(child.input.get(), HANDLE_FLAG_INHERIT, 0)
        || !SetHandleInformation(child.output.get(), HANDLE_FLAG_INHERIT, 0))
        return last_error("SetHandleInformation");
    UniqueFile null_device(
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!null_device)
        return last_error("CreateFileW NUL");

    STARTUPINFOEXW startup {};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = child_input.get();
    startup.StartupInfo.hStdOutput = child_output.get();
    startup.StartupInfo.hStdError = null_device.get();
    // Only these three handles go to the child; where the list cannot be given, the child still
    // starts, inheriting what is inheritable.
    HANDLE inherited[] = { child_input.get(), child_output.get(), null_device.get() };
    SIZE_T size = 0;
    static_cast<void>(InitializeProcThreadAttributeList(nullptr, 1, 0, &size));
    std::vector<char> list_bytes(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    bool const initialized = size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size);
    bool const listed = initialized
        && UpdateProcThreadAttribute(
            list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof(inherited), nullptr, nullptr);
    DWORD flags = creation_flags;
    if (listed) {
        startup.lpAttributeList = list;
        flags |= EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION info {};
    bool const started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags, nullptr,
        nullptr, &startup.StartupInfo, &info);
    DWORD const error = GetLastError();
    if (initialized)
        DeleteProcThreadAttributeList(list);
    if (!started)
        return Error::from_win32(error, "CreateProcessW");
    child.process.reset(info.hProcess);
    child.thread.reset(info.hThread);
    child.id = info.dwProcessId;
    return child;
}

Result<void> write_to_pipe(void* pipe, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(static_cast<HANDLE>(pipe), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return last_error("WriteFile");
        if (written == 0)
            return Error::from_kind(ErrorKind::Other, "the pipe took nothing");
        bytes.remove_prefix(written);
    }
    return {};
}

} // namespace vumo
