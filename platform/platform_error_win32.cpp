#include "platform/com_ptr.h"
#include "platform/platform_error.h"
#include "platform/utf.h"

#include <windows.h>

#include <oaidl.h>

namespace vumo {

PlatformError os_error_from_hresult(IErrorInfo* info, int32_t hresult)
{
    std::string message = error_info_description(info);
    // A call that failed without a code has no system message either.
    if (message.empty() && hresult != 0)
        message = system_message(hresult);
    return PlatformError::os(OsError { hresult, std::move(message) });
}

} // namespace vumo
