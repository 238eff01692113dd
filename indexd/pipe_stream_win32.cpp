#include "indexd/pipe_stream.h"

#include <windows.h>

#include <algorithm>

namespace vumo::indexd {

namespace {
constexpr size_t max_transfer = 0xFFFFFFFF; // what one call can take; callers repeat for the rest
} // namespace

Result<size_t> PipeStream::read_some(std::span<char> buffer)
{
    DWORD read = 0;
    auto const wanted = static_cast<DWORD>(std::min(buffer.size(), max_transfer));
    if (!ReadFile(m_pipe, buffer.data(), wanted, &read, nullptr)) {
        DWORD const error = GetLastError();
        // A message-mode sender can split a frame into messages; the bytes that came still count.
        if (error != ERROR_MORE_DATA)
            return Error::from_win32(error, "ReadFile");
    }
    return size_t { read };
}

Result<size_t> PipeStream::write_some(std::string_view bytes)
{
    DWORD written = 0;
    auto const wanted = static_cast<DWORD>(std::min(bytes.size(), max_transfer));
    if (!WriteFile(m_pipe, bytes.data(), wanted, &written, nullptr))
        return Error::from_win32(GetLastError(), "WriteFile");
    return size_t { written };
}

} // namespace vumo::indexd
