#include "app/logging.h"
#include "app/start/explorer_glue.h"
#include "app/start/start_guards.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/system_dll.h"
#include "platform/windows/process.h"

#include <fmt/core.h>

#include <windows.h>

#include <exdisp.h>
#include <objbase.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

namespace vumo::app {

namespace {

// The redirection trust policy: bit 0 says it is enforced. Windows versions before it answer the
// query with an error, which counts as off.
constexpr int redirection_trust_policy = 16;

std::wstring executable_path()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD const n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

Error failure(char const* call, HRESULT hr) { return Error::from_hresult(hr, call); }

VARIANT text_variant(std::wstring const& text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text.c_str());
    return value;
}

// Makes the desktop shell start the program: a program started by the shell's own process gets
// the shell's (standard user's) token, whatever this process runs as. The way in goes through the
// desktop's shell view and its automation object.
Result<void> shell_execute_as_desktop(
    std::wstring const& file, std::wstring const& parameters, std::wstring const& directory)
{
    ComPtr<IShellWindows> windows;
    HRESULT hr
        = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, windows.put_void());
    if (FAILED(hr))
        return std::unexpected(failure("CoCreateInstance(ShellWindows)", hr));

    VARIANT location;
    VariantInit(&location);
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT empty;
    VariantInit(&empty);
    long window = 0;
    ComPtr<IDispatch> desktop;
    hr = windows->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.put());
    if (hr != S_OK || !desktop)
        return std::unexpected(failure("FindWindowSW", FAILED(hr) ? hr : E_FAIL));

    auto provider = desktop.as<IServiceProvider>();
    if (!provider)
        return std::unexpected(provider.error());
    ComPtr<IShellBrowser> browser;
    hr = (*provider)->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void());
    if (FAILED(hr))
        return std::unexpected(failure("QueryService(TopLevelBrowser)", hr));
    ComPtr<IShellView> view;
    hr = browser->QueryActiveShellView(view.put());
    if (FAILED(hr) || !view)
        return std::unexpected(failure("QueryActiveShellView", FAILED(hr) ? hr : E_FAIL));
    ComPtr<IDispatch> background;
    hr = view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void());
    if (FAILED(hr))
        return std::unexpected(failure("GetItemObject", hr));
    auto folder_view = background.as<IShellFolderViewDual>();
    if (!folder_view)
        return std::unexpected(folder_view.error());
    ComPtr<IDispatch> application;
    hr = (*folder_view)->get_Application(application.put());
    if (FAILED(hr) || !application)
        return std::unexpected(failure("get_Application", FAILED(hr) ? hr : E_FAIL));
    auto shell = application.as<IShellDispatch2>();
    if (!shell)
        return std::unexpected(shell.error());

    UniqueBstr const file_text(SysAllocString(file.c_str()));
    OwnedVariant const args(text_variant(parameters));
    OwnedVariant const dir(text_variant(directory));
    OwnedVariant const operation(text_variant(L""));
    VARIANT show;
    VariantInit(&show);
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    hr = (*shell)->ShellExecute(file_text.get(), args.get(), dir.get(), operation.get(), show);
    if (FAILED(hr))
        return std::unexpected(failure("ShellExecute", hr));
    return {};
}

class WindowsStartFacts final : public StartFacts {
public:
    explicit WindowsStartFacts(std::wstring pipe_name)
        : m_pipe_name(std::move(pipe_name))
    {
    }

    std::optional<uint32_t> redirection_trust_flags() override
    {
        using Query = BOOL(WINAPI*)(HANDLE, int, void*, SIZE_T);
        auto query = reinterpret_cast<Query>(system_dll_function("kernel32.dll", "GetProcessMitigationPolicy"));
        DWORD flags = 0;
        if (!query || !query(GetCurrentProcess(), redirection_trust_policy, &flags, sizeof(flags)))
            return std::nullopt;
        return flags;
    }

    bool started_by_relaunch() override
    {
        int count = 0;
        UniqueLocalMemory<wchar_t*> const args(CommandLineToArgvW(GetCommandLineW(), &count));
        if (!args)
            return false;
        bool found = false;
        for (int i = 1; i < count && !found; ++i)
            found = std::wstring_view(args.get()[i]) == L"--relaunched";
        return found;
    }

    bool read_setting_flag(std::string_view key) override { return app::read_setting_flag(key); }

    DesktopShell desktop_shell() override
    {
        HWND const shell = GetShellWindow();
        if (!shell)
            return DesktopShell::None;
        DWORD process_id = 0;
        GetWindowThreadProcessId(shell, &process_id);
        if (process_id == 0)
            return DesktopShell::Unelevated;
        UniqueKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
        if (!process)
            return DesktopShell::Unelevated;
        bool const elevated = vumo::process_is_elevated(process.get()) == Elevation::Elevated;
        return elevated ? DesktopShell::Elevated : DesktopShell::Unelevated;
    }

    bool process_is_elevated() override
    {
        return vumo::process_is_elevated(GetCurrentProcess()) == Elevation::Elevated;
    }

    ResidentPipe resident_pipe() override
    {
        if (WaitNamedPipeW(m_pipe_name.c_str(), NMPWAIT_NOWAIT))
            return ResidentPipe::Present;
        return GetLastError() == ERROR_FILE_NOT_FOUND ? ResidentPipe::Absent : ResidentPipe::Present;
    }

    Result<void> relaunch_through_shell() override
    {
        std::wstring const exe = executable_path();
        if (exe.empty())
            return Error::from_kind(ErrorKind::NotFound, "the program's own path is unknown");
        std::wstring parameters = L"--relaunched";
        std::wstring_view const rest = command_line_after_program(GetCommandLineW());
        if (!rest.empty())
            parameters += L" " + std::wstring(rest);
        std::wstring directory(MAX_PATH, L'\0');
        DWORD const n = GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data());
        directory.resize(n < directory.size() ? n : 0);

        ComApartment const com;
        // The new copy must be allowed to come to the front.
        AllowSetForegroundWindow(ASFW_ANY);
        return shell_execute_as_desktop(exe, parameters, directory);
    }

    void flush_log(std::chrono::milliseconds limit) override { app::flush_log(limit); }

private:
    std::wstring m_pipe_name;
};

} // namespace

std::unique_ptr<StartFacts> make_windows_start_facts(std::wstring resident_pipe_name)
{
    return std::make_unique<WindowsStartFacts>(std::move(resident_pipe_name));
}

} // namespace vumo::app
