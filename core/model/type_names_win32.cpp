// Windows' names for registered extensions, asked on the type-name worker's thread only: the
// registry says whether an extension is registered at all, and the shell gives the name without
// touching any file. Both are read, never written.

#include "core/model/type_names.h"
#include "platform/com_ptr.h"
#include "platform/handle.h"
#include "platform/log.h"
#include "platform/utf.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace vumo::core {

namespace {

constexpr std::string_view log_target = "vumo_core::type_names";

// The text of a string value, none when the key or value is missing or is not a string. Values
// are read as stored (REG_EXPAND_SZ not expanded): only whether they are empty matters here.
std::optional<std::wstring> read_string_value(HKEY root, std::wstring const& subkey, wchar_t const* value)
{
    DWORD const flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    // The value may grow between the two calls; a few tries settle it.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD bytes = 0;
        if (RegGetValueW(root, subkey.c_str(), value, flags, nullptr, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD capacity = static_cast<DWORD>(text.size() * sizeof(wchar_t));
        LSTATUS const status = RegGetValueW(root, subkey.c_str(), value, flags, nullptr, text.data(), &capacity);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        text.resize(std::wstring_view(text.c_str()).size());
        return text;
    }
    return std::nullopt;
}

bool has_text(std::optional<std::wstring> const& value) { return value && !value->empty(); }

bool is_registered(std::wstring const& dotted)
{
    if (has_text(read_string_value(HKEY_CLASSES_ROOT, dotted, nullptr)))
        return true;
    std::wstring const user_choice
        = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\" + dotted + L"\\UserChoice";
    if (has_text(read_string_value(HKEY_CURRENT_USER, user_choice, L"ProgId")))
        return true;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (dotted + L"\\OpenWithProgids").c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    UniqueRegistryKey const owned(key);
    return true;
}

} // namespace

std::optional<std::string> shell_type_name(std::string_view extension)
{
    std::wstring const dotted = L"." + to_wide_nul(extension);
    if (!is_registered(dotted))
        return std::nullopt;
    // With SHGFI_USEFILEATTRIBUTES the shell answers from the name alone; no file is touched.
    std::wstring const file_name = L"x" + dotted;
    SHFILEINFOW info {};
    if (!SHGetFileInfoW(
            file_name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES))
        return std::nullopt;
    info.szTypeName[std::size(info.szTypeName) - 1] = L'\0';
    return to_utf8(std::wstring_view(info.szTypeName));
}

void run_type_name_worker(Receiver<std::string> requests, Sender<TypeNameNotice> notices)
{
    // Set up before the first request, so that no shell call runs without it.
    ComApartment const com;
    VUMO_LOG_DEBUG(log_target, "type names: worker started");
    type_names().run_worker(requests, notices, shell_type_name);
}

} // namespace vumo::core
