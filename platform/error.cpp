#include "platform/error.h"

#include "platform/os_error.h"

namespace vumo {

Error Error::from_win32(uint32_t code, std::string_view context)
{
    return Error(ErrorKind::Os, hresult_from_win32(code), std::string(context));
}

Error Error::from_hresult(int32_t hresult, std::string_view context)
{
    return Error(ErrorKind::Os, hresult, std::string(context));
}

Error Error::from_kind(ErrorKind kind, std::string_view message) { return Error(kind, 0, std::string(message)); }

uint32_t Error::win32_code() const
{
    auto const bits = static_cast<uint32_t>(m_code);
    return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : 0;
}

std::string Error::to_string() const
{
    if (m_kind != ErrorKind::Os)
        return m_context;
    auto text = log_text_for_os_error(m_code, system_message(m_code));
    return m_context.empty() ? text : m_context + ": " + text;
}

Error Error::with_context(std::string_view outer) const
{
    return Error(m_kind, m_code, m_context.empty() ? std::string(outer) : std::string(outer) + ": " + m_context);
}

} // namespace vumo
