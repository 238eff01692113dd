#include "app/platform/shell_lookups.h"

#include "app/platform/item_facts.h"
#include "platform/com_ptr.h"
#include "platform/utf.h"

#include <windows.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace vumo::app {

std::string decode_ansi_text(std::span<uint8_t const> bytes)
{
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
        return {};
    auto const* const text = reinterpret_cast<char const*>(bytes.data());
    int const length = int(bytes.size());
    int const units = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    if (units <= 0)
        return {};
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    int const written = MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), units);
    if (written <= 0)
        return {};
    return to_utf8(std::wstring_view(wide.data(), size_t(std::min(written, units))));
}

std::optional<std::string> known_folder_path(void const* known_folder_id)
{
    UniqueCoTaskMemory<wchar_t> path;
    if (FAILED(SHGetKnownFolderPath(
            *static_cast<KNOWNFOLDERID const*>(known_folder_id), KF_FLAG_DONT_VERIFY, nullptr, path.put()))
        || !path)
        return std::nullopt;
    return to_utf8(path.get());
}

std::optional<std::string> associated_text(std::string_view path, AssociatedText what)
{
    auto const extension = name_extension(path);
    if (!extension)
        return std::nullopt;
    ASSOCSTR const asked = what == AssociatedText::FriendlyAppName ? ASSOCSTR_FRIENDLYAPPNAME
        : what == AssociatedText::Executable                       ? ASSOCSTR_EXECUTABLE
                                                                   : ASSOCSTR_PROGID;
    std::wstring const type = L"." + to_wide_nul(*extension);
    constexpr DWORD capacity = 1024;
    wchar_t text[capacity] {};
    DWORD length = capacity;
    if (FAILED(AssocQueryStringW(ASSOCF_NONE, asked, type.c_str(), nullptr, text, &length)))
        return std::nullopt;
    // The count includes the terminator; Wine gives the whole buffer's size instead, so the text
    // also ends at its first NUL.
    size_t const units = wcsnlen(text, length == 0 ? 0 : std::min(length - 1, capacity));
    if (units == 0)
        return std::nullopt;
    return to_utf8(std::wstring_view(text, units));
}

std::optional<std::string> volume_label(std::string_view root)
{
    wchar_t label[261] {};
    if (!GetVolumeInformationW(to_wide_nul(root).c_str(), label, 261, nullptr, nullptr, nullptr, nullptr, 0))
        return std::nullopt;
    std::string text = to_utf8(label);
    if (text.empty())
        return std::nullopt;
    return text;
}

} // namespace vumo::app
