#include "platform/com_ptr.h"
#include "platform/error.h"
#include "platform/handle.h"
#include "platform/os_error.h"
#include "platform/utf.h"

#include <windows.h>

#include <oaidl.h>

namespace vumo {

std::string system_message(int32_t hresult)
{
    auto const bits = static_cast<uint32_t>(hresult);
    // Windows error codes wrapped in an HRESULT have their message under the plain code.
    DWORD const id = (bits & 0xFFFF0000u) == 0x80070000u ? (bits & 0xFFFFu) : bits;
    UniqueLocalMemory<wchar_t> buffer;
    DWORD const length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, id, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0 || !buffer)
        return {};
    std::string text = to_utf8(std::wstring_view(buffer.get(), length));
    return std::string(trim_unicode_whitespace_end(text));
}

OsError os_error_from_win32(uint32_t code)
{
    int32_t const hresult = hresult_from_win32(code);
    return OsError { hresult, hresult ? system_message(hresult) : std::string() };
}

std::string error_info_description(IErrorInfo* info)
{
    if (!info)
        return {};
    auto const owned = ComPtr<IErrorInfo>::adopt(info);
    UniqueHandle<BstrTraits> description;
    if (FAILED(owned->GetDescription(description.put())) || !description)
        return {};
    return std::string(
        trim_unicode_whitespace_end(to_utf8(std::wstring_view(description.get(), SysStringLen(description.get())))));
}

Error com_error(int32_t hresult)
{
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK)
        info = nullptr;
    return Error::from_hresult(hresult, error_info_description(info));
}

} // namespace vumo
