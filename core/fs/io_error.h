#pragma once

// The I/O error of the core: either the code of a failed Windows call, or a kind and a message
// that the program made itself. Codes come in two forms that every reader accepts alike: the
// plain Windows error code (2, 5, 267, ...) and its HRESULT form (0x80070000 | code). An error
// may also carry the ready, translated message of a failed location, which the I/O error texts
// hand back unchanged.

#include "core/forward.h"
#include "platform/error.h"

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::core {

enum class IoErrorKind : uint8_t {
    NotFound,
    PermissionDenied,
    NotADirectory,
    InvalidInput,
    Unsupported,
    ReadOnlyFilesystem,
    StorageFull,
    // Made by the program for a condition no other kind names; also every error that carries a
    // location error or another component's error.
    Other,
    // An OS code outside the few kinds above.
    Uncategorized,
};

class IoError {
public:
    // A Windows error code in either form, kept as given.
    static IoError from_os_code(int32_t code);
    static IoError from_kind(IoErrorKind kind, std::string message);
    // `message` is the location error's own message, kept for the text form. (LocationError is
    // defined with the I/O error texts; an IoError only carries it.)
    static IoError carrying(std::shared_ptr<LocationError const> location, std::string message);

    std::optional<int32_t> os_code() const;
    // The Windows error code of an OS error: an HRESULT of facility 7 reduced to its low 16 bits,
    // a plain code as it is. None for errors the program made.
    std::optional<uint32_t> win32_code() const;
    // For OS errors the standard kind of the code; otherwise the kind the error was made with.
    IoErrorKind kind() const;
    // The program's own message, or a carried location error's (empty for OS errors).
    std::string_view message() const { return m_message; }
    // The location error this error carries, if any.
    LocationError const* location_error() const { return m_location.get(); }

    // The text form: for an OS error the system's message for its code, " (os error ", the code
    // in decimal and ")"; otherwise the message (a carried location error's message).
    std::string to_string() const;

    friend bool operator==(IoError const& a, IoError const& b)
    {
        return a.m_code == b.m_code && a.m_kind == b.m_kind && a.m_message == b.m_message
            && a.m_location == b.m_location;
    }

private:
    IoError() = default;

    std::optional<int32_t> m_code;
    IoErrorKind m_kind = IoErrorKind::Other;
    std::string m_message;
    std::shared_ptr<LocationError const> m_location;
};

// The standard kind of a Windows error code (either form).
IoErrorKind io_error_kind_of_code(int32_t code);

// Reduces an HRESULT of facility 7 to its Windows code; other values stay as they are.
constexpr uint32_t win32_code_of(int32_t code)
{
    auto const bits = static_cast<uint32_t>(code);
    return (bits & 0xFFFF0000u) == 0x80070000u ? bits & 0xFFFFu : bits;
}

// The result of a file operation (platform/error.h says when a named error class is used).
template<class T> using IoResult = Result<T, IoError>;

} // namespace vumo::core

template<> struct fmt::formatter<vumo::core::IoError> : fmt::formatter<std::string_view> {
    auto format(vumo::core::IoError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.to_string(), context);
    }
};
