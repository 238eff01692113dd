#pragma once

// The error of the platform layer's Windows services: a failed operating-system call with its
// system message, an I/O error, or a facility this Windows does not have.

#include "platform/error.h"
#include "platform/os_error.h"

#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <variant>

struct IErrorInfo;

namespace vumo {

class PlatformError {
public:
    enum class Kind : uint8_t {
        Os,
        Io,
        Unsupported,
    };

    static PlatformError os(OsError error) { return PlatformError(std::move(error)); }
    static PlatformError io(Error error) { return PlatformError(std::move(error)); }
    static PlatformError unsupported() { return PlatformError(std::monostate {}); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    // The failed call's code and message, when kind() is Os; else null.
    OsError const* os_error() const { return std::get_if<OsError>(&m_value); }
    // The I/O error, when kind() is Io; else null.
    Error const* io_error() const { return std::get_if<Error>(&m_value); }

    // What the user sees: the OS error's text form, the I/O error's text, or "not supported".
    std::string to_string() const;

    friend bool operator==(PlatformError const&, PlatformError const&) = default;

private:
    explicit PlatformError(std::variant<OsError, Error, std::monostate> value)
        : m_value(std::move(value))
    {
    }

    // In the order of Kind.
    std::variant<OsError, Error, std::monostate> m_value;
};

// A failed COM or Windows call as a PlatformError::Os: the description the error-information
// object carries when it has one, else the system's message for the code. Takes over the
// reference that `info` holds (it may be null) and releases it.
PlatformError os_error_from_hresult(IErrorInfo* info, int32_t hresult);

} // namespace vumo

template<> struct fmt::formatter<vumo::PlatformError> : fmt::formatter<std::string_view> {
    auto format(vumo::PlatformError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.to_string(), context);
    }
};
