#pragma once

#include "platform/error.h"
#include "platform/forward.h"

#include <fmt/core.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vumo {

// One failed operating-system call: its HRESULT (Windows error codes in their 0x8007xxxx form;
// 0 when the failure carried no code) and the system's message for it (may be empty).
struct OsError {
    int32_t code = 0;
    std::string message;

    // What the user sees: the message without white space at either end, or, when nothing is
    // left, the code as "0x" and eight lower-case hexadecimal digits.
    std::string to_string() const;

    enum class Debug : uint8_t {
        Decimal,
        Hex,
        MultiLine,
        MultiLineHex,
    };
    // For logs: OsError { code: -2147024891, message: "Access is denied." }
    std::string debug_string(Debug form = Debug::Decimal) const;

    friend bool operator==(OsError const&, OsError const&) = default;
};

// A Windows error code (as GetLastError gives it) with the system's message for it, trimmed.
OsError os_error_from_win32(uint32_t code);
// The system's message for an HRESULT (or a Windows error code in HRESULT form), with trailing
// white space removed; empty when the system has none.
std::string system_message(int32_t hresult);

// The description an error-information object carries (trimmed; empty when it has none). Takes
// over the reference that `info` holds (it may be null) and releases it.
std::string error_info_description(IErrorInfo* info);

// A failed COM or Windows call as an Error of kind Os with its HRESULT. The description that the
// calling thread's error information carries, when there is one, is the error's context; the
// information is taken, so that it does not outlive the failure.
Error com_error(int32_t hresult);

// How log lines write a Windows error: the trimmed message, a blank and the code as "0x" and
// eight upper-case hexadecimal digits in parentheses; the code alone when there is no message.
std::string log_text_for_os_error(int32_t code, std::string_view message);

// Unicode white space removed at both ends (the characters with the White_Space property).
std::string_view trim_unicode_whitespace(std::string_view text);
std::string_view trim_unicode_whitespace_end(std::string_view text);

} // namespace vumo

template<> struct fmt::formatter<vumo::OsError> : fmt::formatter<std::string_view> {
    auto format(vumo::OsError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.debug_string(), context);
    }
};
