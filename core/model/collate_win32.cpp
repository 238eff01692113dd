#include "core/model/collate.h"
#include "platform/utf.h"

#include <windows.h>

#include <string>

namespace vumo::core {

std::optional<SharedString> locale_sort_key(std::string_view text)
{
    if (text.empty())
        return SharedString();
    std::wstring const wide = to_wide_nul(text);
    DWORD const flags = LCMAP_SORTKEY | NORM_IGNORECASE | SORT_DIGITSASNUMBERS;
    int const length = static_cast<int>(wide.size());
    // No locale name: the user's default locale.
    int const size = LCMapStringEx(nullptr, flags, wide.c_str(), length, nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::string key(static_cast<size_t>(size), '\0');
    // With LCMAP_SORTKEY the destination is bytes, counted in bytes.
    int const written = LCMapStringEx(
        nullptr, flags, wide.c_str(), length, reinterpret_cast<LPWSTR>(key.data()), size, nullptr, nullptr, 0);
    if (written <= 0)
        return std::nullopt;
    key.resize(std::min(static_cast<size_t>(written), key.size()));
    return SharedString(key);
}

size_t logical_processor_count()
{
    SYSTEM_INFO info {};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

} // namespace vumo::core
