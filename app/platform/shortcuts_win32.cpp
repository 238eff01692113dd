#include "app/platform/shortcuts.h"

#include "app/app_error.h"
#include "app/start/start_steps.h"

#include "app/settings/legacy_tools.h"
#include "core/location/location.h"
#include "core/model/lower_case.h"
#include "core/location/remote_address.h"
#include "fileops/shell_notify.h"
#include "platform/com_ptr.h"
#include "platform/environment.h"
#include "platform/log.h"
#include "platform/utf.h"
#include "platform/windows/app_id.h"
#include "platform/windows/string_property.h"

#include <windows.h>

#include <objbase.h>
#include <propidl.h>
#include <propsys.h>
#include <propvarutil.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <filesystem>
#include <vector>

namespace vumo::app {

namespace {

constexpr std::string_view log_target = "vumo_app::platform::windows";

// A shortcut's target and arguments may be as long as the longest path Windows knows.
constexpr int link_text_units = 32'768;

// The AppUserModel ID of a shell link's property store.
constexpr PROPERTYKEY app_id_key
    = { { 0x9F4C2855, 0x9F79, 0x4B39, { 0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3 } }, 5 };

Result<std::string, AppError> roaming_folder()
{
    auto appdata = environment_variable("APPDATA");
    if (!appdata)
        return AppError(AppError::VariableMissing { "APPDATA" });
    return *appdata;
}

Error com_failure(HRESULT hr, std::string_view call) { return Error::from_hresult(hr, call); }

Result<ComPtr<IShellLinkW>> new_link()
{
    ComPtr<IShellLinkW> link;
    HRESULT const hr
        = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put_void());
    if (FAILED(hr))
        return com_failure(hr, "create a shell link");
    return link;
}

Result<void> create_shortcut(std::string_view link_path, std::string_view arguments, std::string_view app_id)
{
    std::string const exe = executable_path();
    if (exe.empty())
        return Error::from_win32(ERROR_FILE_NOT_FOUND, "read the executable's path");
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(to_wide_nul(link_path)).parent_path(), ec);
    if (ec)
        return Error::from_win32(uint32_t(ec.value()), fmt::format("create the folder of {}", link_path));

    ComApartment const com;
    if (!com.usable())
        return com_failure(com.result(), "CoInitializeEx");
    auto link = VUMO_TRY(new_link());
    std::wstring const exe_wide = to_wide_nul(exe);
    if (HRESULT hr = link->SetPath(exe_wide.c_str()); FAILED(hr))
        return com_failure(hr, "IShellLinkW::SetPath");
    if (HRESULT hr = link->SetArguments(to_wide_nul(arguments).c_str()); FAILED(hr))
        return com_failure(hr, "IShellLinkW::SetArguments");
    auto const folder = std::filesystem::path(exe_wide).parent_path();
    if (!folder.empty())
        link->SetWorkingDirectory(folder.c_str()); // the shortcut works without it
    if (auto tagged = windows::set_shortcut_app_id(link.get(), app_id); !tagged)
        VUMO_LOG_INFO(log_target, "{} has no AppUserModelID: {}", link_path, tagged.error());
    auto file = VUMO_TRY(link.as<IPersistFile>());
    if (HRESULT hr = file->Save(to_wide_nul(link_path).c_str(), TRUE); FAILED(hr))
        return com_failure(hr, "IPersistFile::Save");
    return {};
}

Result<void, AppError> shortcut_below_roaming(
    bool on, std::string (*path_below)(std::string_view), std::string_view arguments, std::string_view app_id)
{
    auto const base = VUMO_TRY(roaming_folder());
    if (auto written = write_shortcut(path_below(base), on, arguments, app_id); !written)
        return app_error_from(written.error());
    return {};
}

// The app ID a link carries, empty when it has none or it cannot be read as text.
std::string stored_app_id(IShellLinkW* link)
{
    ComPtr<IPropertyStore> store;
    if (FAILED(link->QueryInterface(IID_IPropertyStore, store.put_void())) || !store)
        return {};
    windows::ReceivedProperty value;
    UniqueCoTaskMemory<wchar_t> text;
    if (FAILED(store->GetValue(app_id_key, value.put())) || FAILED(PropVariantToStringAlloc(value.get(), text.put()))
        || !text)
        return {};
    return to_utf8(text.get());
}

enum class PinOutcome : uint8_t { NotOurs, Unchanged, Changed };

Result<PinOutcome> visit_pin(std::string const& path, std::string_view exe_key, std::string_view app_id)
{
    auto const wide_path = to_wide_nul(path);
    auto link = VUMO_TRY(new_link());
    auto file = VUMO_TRY(link.as<IPersistFile>());
    if (HRESULT hr = file->Load(wide_path.c_str(), STGM_READ); FAILED(hr))
        return com_failure(hr, "IPersistFile::Load");
    std::vector<wchar_t> text(link_text_units, L'\0');
    if (FAILED(link->GetPath(text.data(), link_text_units, nullptr, 0)) || text[0] == L'\0'
        || core::location_lookup_key(to_utf8(text.data())) != exe_key)
        return PinOutcome::NotOurs;

    // Opened again for writing only now, so that another program's shortcut is never touched.
    if (HRESULT hr = file->Load(wide_path.c_str(), STGM_READWRITE); FAILED(hr))
        return com_failure(hr, "IPersistFile::Load");
    std::string const stored = stored_app_id(link.get());
    std::fill(text.begin(), text.end(), L'\0');
    if (FAILED(link->GetArguments(text.data(), link_text_units)))
        text[0] = L'\0';
    auto const change = pin_change(stored, text.data(), app_id);
    if (!change)
        return PinOutcome::Unchanged;
    if (change->set_id)
        VUMO_TRY(windows::set_shortcut_app_id(link.get(), app_id));
    if (change->clear_arguments)
        if (HRESULT hr = link->SetArguments(L""); FAILED(hr))
            return com_failure(hr, "IShellLinkW::SetArguments");
    if (HRESULT hr = file->Save(wide_path.c_str(), TRUE); FAILED(hr))
        return com_failure(hr, "IPersistFile::Save");
    return PinOutcome::Changed;
}

} // namespace

bool installer_present()
{
    static bool const present = [] {
        std::wstring const exe = to_wide_nul(executable_path());
        if (exe.empty())
            return false;
        std::wstring const folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
        DWORD const attributes = GetFileAttributesW((folder + L"unins000.exe").c_str());
        return attributes != INVALID_FILE_ATTRIBUTES
            && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    }();
    return present;
}

std::string const& program_app_id()
{
    static std::string const id = app_user_model_id_for(to_wide_nul(executable_path()), installer_present());
    return id;
}

bool paths_name_same_file(std::string_view a, std::string_view b)
{
    std::error_code ea;
    std::error_code eb;
    auto const ca = std::filesystem::canonical(std::filesystem::path(to_wide_nul(a)), ea);
    auto const cb = std::filesystem::canonical(std::filesystem::path(to_wide_nul(b)), eb);
    std::string const fa = ea || eb ? to_utf8(to_wide_nul(a)) : to_utf8(ca.native());
    std::string const fb = ea || eb ? to_utf8(to_wide_nul(b)) : to_utf8(cb.native());
    return core::to_lower(fa) == core::to_lower(fb);
}

bool shortcut_is_ours(std::string_view program, std::string_view link)
{
    if (GetFileAttributesW(to_wide_nul(link).c_str()) == INVALID_FILE_ATTRIBUTES)
        return true;
    auto const target = resolve_shortcut(link);
    return target && paths_name_same_file(program, target->path);
}

Result<void> write_shortcut(std::string_view link_path, bool on, std::string_view arguments, std::string_view app_id)
{
    if (on)
        return create_shortcut(link_path, arguments, app_id);
    if (!DeleteFileW(to_wide_nul(link_path).c_str())) {
        DWORD const code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
            return Error::from_win32(code, fmt::format("delete {}", link_path));
    }
    return {};
}

Result<void, AppError> set_autostart(bool on, std::string_view app_id)
{
    return shortcut_below_roaming(on, startup_shortcut_path, "--background", app_id);
}

Result<void, AppError> set_start_menu_shortcut(bool on, std::string_view app_id)
{
    return shortcut_below_roaming(on, start_menu_shortcut_path, "", app_id);
}

Result<size_t, AppError> give_taskbar_pins_app_id(std::string_view app_id)
{
    auto const base = VUMO_TRY(roaming_folder());
    std::vector<std::string> candidates = windows::collect_folder_files(taskbar_pins_folder(base), false);
    for (auto& path : windows::collect_folder_files(implicit_app_shortcuts_folder(base), true))
        candidates.push_back(std::move(path));
    std::string const start_menu = start_menu_shortcut_path(base);
    DWORD const attributes = GetFileAttributesW(to_wide_nul(start_menu).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        candidates.push_back(start_menu);

    std::string const exe_key = core::location_lookup_key(executable_path());
    ComApartment const com;
    if (!com.usable())
        return app_error_from(com_failure(com.result(), "CoInitializeEx"));
    std::vector<std::string> changed;
    size_t failed = 0;
    for (auto const& path : candidates) {
        auto outcome = visit_pin(path, exe_key, app_id);
        if (!outcome) {
            VUMO_LOG_INFO("vumo_platform::windows::app_id", "{} keeps its AppUserModelID: {}", path, outcome.error());
            ++failed;
        } else if (*outcome == PinOutcome::Changed) {
            changed.push_back(path);
        }
    }
    if (!changed.empty()) {
        for (auto const& path : changed)
            fileops::send_shell_change_notify(
                { core::strip_verbatim_prefix(path), std::nullopt, fileops::ShellChange::Event::UpdateItem });
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    }
    VUMO_LOG_INFO(log_target, "taskbar pins: {} of {} shortcuts given {}, {} could not be", changed.size(),
        candidates.size(), app_id, failed);
    return changed.size();
}

} // namespace vumo::app
