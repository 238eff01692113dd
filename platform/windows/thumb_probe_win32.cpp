#include "platform/windows/thumb_probe.h"

#include <windows.h>

#include <shlwapi.h>

namespace vumo {

std::optional<size_t> query_shell_extension(std::wstring const& association, std::wstring_view iid)
{
    wchar_t buffer[80];
    DWORD size = 80;
    std::wstring const extra(iid);
    HRESULT const hr
        = AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_SHELLEXTENSION, association.c_str(), extra.c_str(), buffer, &size);
    if (FAILED(hr))
        return std::nullopt;
    return size;
}

} // namespace vumo
