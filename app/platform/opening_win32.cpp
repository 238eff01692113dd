#include "app/platform/opening.h"

#include "app/platform/shell_lookups.h"
#include "platform/environment.h"
#include "platform/utf.h"

#include <windows.h>

#include <string>

namespace vumo::app {

bool should_add_to_recent(std::string_view path)
{
    wchar_t temp[MAX_PATH + 1] {};
    DWORD const length = GetTempPathW(MAX_PATH + 1, temp);
    // Without the temporary folder only the shortcut rule is left.
    std::string const folder = length > 0 && length <= MAX_PATH ? to_wtf8(std::wstring_view(temp, length)) : "";
    return should_add_to_recent_with(path, folder);
}

bool opens_with_this_program(std::string_view path)
{
    auto const registered = associated_text(path, AssociatedText::Executable);
    if (!registered)
        return false;
    std::string const own = executable_path();
    return !own.empty() && same_program_file(*registered, own);
}

} // namespace vumo::app
