#include "platform/item_failure.h"
#include "platform/platform_error.h"

namespace vumo {

std::string hresult_text(int32_t hresult, IErrorInfo* info)
{
    auto const error = os_error_from_hresult(info, hresult);
    std::string text = error.os_error() ? error.os_error()->message : std::string();
    if (trim_unicode_whitespace(text).empty())
        return bare_hresult_text(hresult);
    return std::string(trim_unicode_whitespace(text));
}

} // namespace vumo
