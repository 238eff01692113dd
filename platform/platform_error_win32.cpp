#include "platform/com_ptr.h"
#include "platform/platform_error.h"
#include "platform/utf.h"

#include <windows.h>

#include <oaidl.h>

namespace vumo {

PlatformError os_error_from_hresult(IErrorInfo* info, int32_t hresult)
{
    auto const owned = ComPtr<IErrorInfo>::adopt(info);
    std::string message;
    if (owned) {
        BSTR description = nullptr;
        if (SUCCEEDED(owned->GetDescription(&description)) && description) {
            message = std::string(
                trim_unicode_whitespace_end(to_utf8(std::wstring_view(description, SysStringLen(description)))));
            SysFreeString(description);
        }
    }
    // A call that failed without a code has no system message either.
    if (message.empty() && hresult != 0)
        message = system_message(hresult);
    return PlatformError::os(OsError { hresult, std::move(message) });
}

} // namespace vumo
