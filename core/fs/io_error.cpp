#include "core/fs/io_error.h"

#include "platform/error.h"
#include "platform/os_error.h"

#include <fmt/format.h>

#include <utility>

namespace vumo::core {

IoError IoError::from_os_code(int32_t code)
{
    IoError e;
    e.m_code = code;
    return e;
}

IoError IoError::from_kind(IoErrorKind kind, std::string message)
{
    IoError e;
    e.m_kind = kind;
    e.m_message = std::move(message);
    return e;
}

IoError IoError::carrying(std::shared_ptr<LocationError const> location, std::string message)
{
    IoError e;
    e.m_kind = IoErrorKind::Other;
    e.m_message = std::move(message);
    e.m_location = std::move(location);
    return e;
}

std::optional<int32_t> IoError::os_code() const { return m_code; }

std::optional<uint32_t> IoError::win32_code() const
{
    if (!m_code)
        return std::nullopt;
    return win32_code_of(*m_code);
}

IoErrorKind IoError::kind() const { return m_code ? io_error_kind_of_code(*m_code) : m_kind; }

IoErrorKind io_error_kind_of_code(int32_t code)
{
    switch (win32_code_of(code)) {
    case 2: // ERROR_FILE_NOT_FOUND
    case 3: // ERROR_PATH_NOT_FOUND
    case 15: // ERROR_INVALID_DRIVE
    case 53: // ERROR_BAD_NETPATH
    case 67: // ERROR_BAD_NET_NAME
        return IoErrorKind::NotFound;
    case 5: // ERROR_ACCESS_DENIED
    case 10013: // WSAEACCES
        return IoErrorKind::PermissionDenied;
    case 267: // ERROR_DIRECTORY
        return IoErrorKind::NotADirectory;
    default:
        return IoErrorKind::Uncategorized;
    }
}

std::string IoError::to_string() const
{
    if (m_code) {
        auto const hresult = *m_code < 0 ? *m_code : hresult_from_win32(static_cast<uint32_t>(*m_code));
        return fmt::format("{} (os error {})", system_message(hresult), *m_code);
    }
    return m_message;
}

} // namespace vumo::core
