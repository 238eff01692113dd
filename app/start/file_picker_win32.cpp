#include "app/start/file_picker.h"
#include "app/start/one_shot_roles.h"
#include "platform/com_ptr.h"
#include "platform/environment.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/platform_error.h"
#include "platform/utf.h"
#include "platform/windows/child_process.h"
#include "platform/windows/process.h"

#include <fmt/core.h>

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <cstdint>
#include <vector>

namespace vumo::app {

namespace {

constexpr char const* log_target = "vumo_platform::windows::picker";

// FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_DONTADDTORECENT: one
// existing file-system file, kept out of the recent list.
constexpr DWORD picker_options = 0x2001840;

Error last_error(std::string_view context) { return Error::from_win32(GetLastError(), context); }

// The picker runs in a child of its own (the shared starter keeps each child to its own pipes) and
// must not outlive the program that asked.
Result<PipedChild> start_child(std::string const& program)
{
    auto child
        = start_piped_child(to_wide_nul(program), to_wide_nul("\"" + program + "\" --pick-file"), CREATE_NO_WINDOW);
    if (!child)
        return Error::from_kind(child.error().kind(), fmt::format("start {}: {}", program, child.error().to_string()));
    assign_to_app_job(child->process.get());
    return child;
}

Result<void> write_all(HANDLE pipe, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return last_error("write the file picker's request");
        bytes.remove_prefix(written);
    }
    return {};
}

// Up to and with the first line feed, or to the end of the stream.
Result<std::string> read_line(HANDLE pipe)
{
    std::string bytes;
    char buffer[8192];
    while (bytes.find('\n') == std::string::npos) {
        DWORD read = 0;
        if (!ReadFile(pipe, buffer, sizeof(buffer), &read, nullptr)) {
            // The child closing its end is the end of the stream.
            if (GetLastError() == ERROR_BROKEN_PIPE)
                break;
            return last_error("read the file picker's reply");
        }
        if (read == 0)
            break;
        bytes.append(buffer, read);
    }
    std::string line(first_line(bytes));
    if (!is_valid_utf8(line))
        return Error::from_kind(ErrorKind::InvalidInput, "the file picker's reply is not UTF-8");
    return line;
}

PickerReply failed(HRESULT hr)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK)
        info = nullptr;
    return { PickerReply::Failed { os_error_from_hresult(info, hr).to_string() } };
}

// Steps that fail give the failure's text; the folder is a wish, so its failure is no failure.
PickerReply show_dialog(PickerRequest const& request)
{
    ComPtr<IFileOpenDialog> dialog;
    HRESULT hr
        = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog, dialog.put_void());
    if (FAILED(hr))
        return failed(hr);
    std::wstring const title = to_wide_nul(request.title);
    std::wstring const filter_name = to_wide_nul(request.filter_name);
    std::wstring const patterns = to_wide_nul(request.patterns);
    COMDLG_FILTERSPEC const filter { filter_name.c_str(), patterns.c_str() };
    if (hr = dialog->SetFileTypes(1, &filter); FAILED(hr))
        return failed(hr);
    if (hr = dialog->SetTitle(title.c_str()); FAILED(hr))
        return failed(hr);
    FILEOPENDIALOGOPTIONS options = 0;
    if (hr = dialog->GetOptions(&options); FAILED(hr))
        return failed(hr);
    if (hr = dialog->SetOptions(options | picker_options); FAILED(hr))
        return failed(hr);
    if (request.folder) {
        std::wstring const folder = to_wide_nul(*request.folder);
        ComPtr<IShellItem> item;
        if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem, item.put_void())))
            (void)dialog->SetFolder(item.get());
    }
    HWND const owner = request.owner ? reinterpret_cast<HWND>(static_cast<intptr_t>(*request.owner)) : nullptr;
    hr = dialog->Show(owner);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return { std::optional<std::string>() };
    if (FAILED(hr))
        return failed(hr);
    ComPtr<IShellItem> chosen;
    if (hr = dialog->GetResult(chosen.put()); FAILED(hr))
        return failed(hr);
    UniqueCoTaskMemory<wchar_t> path;
    if (hr = chosen->GetDisplayName(SIGDN_FILESYSPATH, path.put()); FAILED(hr))
        return failed(hr);
    // WTF-8 keeps a broken name exact; writing the reply then refuses it rather than change it.
    return { std::optional(to_wtf8(path.get())) };
}

} // namespace

PickResult pick_file(PickRequest const& request)
{
    std::string const program = executable_path();
    if (program.empty())
        return Error::from_kind(ErrorKind::NotFound, "the path of the running program is unknown");
    return pick_file_through(program, request);
}

PickResult pick_file_through(std::string const& program, PickRequest const& request)
{
    PickerRequest const line {
        request.owner ? std::optional(static_cast<int64_t>(reinterpret_cast<intptr_t>(request.owner))) : std::nullopt,
        request.title, request.filter_name, request.patterns, request.folder
    };
    std::string const text = VUMO_TRY(write_picker_request(line)) + "\n";
    PipedChild child = VUMO_TRY(start_child(program));
    (void)AllowSetForegroundWindow(child.id);

    auto const written = write_all(child.input.get(), text);
    child.input.reset();
    Result<std::string> reply = written ? read_line(child.output.get()) : Result<std::string>(written.error());
    child.output.reset();
    (void)WaitForSingleObject(child.process.get(), INFINITE);

    // A child that died with its dialog open leaves the owner disabled.
    HWND const owner = static_cast<HWND>(request.owner);
    if (owner && !IsWindowEnabled(owner))
        EnableWindow(owner, TRUE);
    if (!reply)
        return std::unexpected(reply.error());
    return picker_outcome(*reply);
}

int run_file_picker()
{
    std::string const input = read_standard_input();
    PickerReply const reply = answer_picker_request(input, [](PickerRequest const& request) {
        ComApartment const com;
        if (!com.usable())
            return failed(com.result());
        return show_dialog(request);
    });
    if (auto const line = write_picker_reply(reply)) {
        HANDLE const output = GetStdHandle(STD_OUTPUT_HANDLE);
        if (output && output != INVALID_HANDLE_VALUE) {
            (void)write_all(output, *line + "\n");
            FlushFileBuffers(output);
        }
    }
    return 0;
}

} // namespace vumo::app
