#include "indexd/client_session.h"
#include "indexd/diag.h"
#include "platform/os_error.h"

#include <windows.h>

#include <winioctl.h>

#include <cstring>

namespace vumo::indexd {

std::string windows_error_message(uint32_t code)
{
    return log_text_for_os_error(static_cast<int32_t>(code), system_message(hresult_from_win32(code)));
}

Result<JournalData, JournalQueryError> query_volume_journal(std::string_view volume)
{
    auto const handle = open_volume(volume, 0);
    if (!handle)
        return std::unexpected(JournalQueryError { JournalQueryError::Kind::CannotOpen, handle.error().win32_code() });
    // Room for the newest layout; the version fields tell which one the volume gave.
    uint8_t answer[80] = {};
    DWORD returned = 0;
    if (!DeviceIoControl(
            handle->get(), FSCTL_QUERY_USN_JOURNAL, nullptr, 0, answer, sizeof(answer), &returned, nullptr))
        return std::unexpected(JournalQueryError { JournalQueryError::Kind::NoJournal, GetLastError() });
    auto const read = [&](size_t offset, auto value) {
        std::memcpy(&value, answer + offset, sizeof(value));
        return value;
    };
    if (returned >= 57 && (read(58, uint16_t {}) < 2 || read(56, uint16_t {}) > 3))
        return std::unexpected(JournalQueryError { JournalQueryError::Kind::NoJournal, ERROR_NOT_SUPPORTED });
    return JournalData { read(0, uint64_t {}), read(8, int64_t {}), read(16, int64_t {}) };
}

} // namespace vumo::indexd
