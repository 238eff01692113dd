#include "gui/examples/file_list_demo.h"
#include "platform/handle.h"
#include "platform/utf.h"

#include <windows.h>

#include <algorithm>

namespace vumo::gui::examples {

std::vector<std::string> system_folder_names()
{
    wchar_t folder[MAX_PATH];
    UINT const length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH - 3)
        return {};
    std::wstring pattern(folder, length);
    pattern += L"\\*";
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileExW(
        pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find)
        return {};
    do {
        std::wstring_view const name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(to_utf8(name));
    } while (FindNextFileW(find.get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vumo::gui::examples
