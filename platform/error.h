#pragma once

// Errors are values. The rule, for every module:
//
// - A fallible function returns Result<T>: the value, or an Error (its kind, the system's code when
//   an operating-system call failed, and what was being done). VUMO_TRY passes an error up to the
//   caller or yields the value:
//
//       Result<Config> load(std::string_view path)
//       {
//           auto bytes = VUMO_TRY(read_file(path));
//           return parse(bytes);
//       }
//
// - Where callers must tell failures apart by more than Error's kinds, and only there, the error is
//   a named class: Result<T, IoError> for file operations (IoResult<T>, core/fs/io_error.h),
//   Result<T, ReadError> for documents (ReadResult<T>, core/json/reader.h). No aliases of
//   std::expected.
// - A module converts at its edge: what it hands to a caller of another module is one of these,
//   made from its own failures where they happen (an OS code into Error::from_win32, into
//   IoError::from_os_code). Exceptions never cross a module's edge.
// - A lambda that uses VUMO_TRY spells out its return type.

#include "platform/forward.h"
#include "platform/panic.h"

#include <fmt/core.h>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vumo {

enum class ErrorKind : uint8_t {
    Os, // a failed operating-system call; code() holds its HRESULT
    NotFound,
    InvalidInput, // the input itself is wrong (bad syntax, out of range)
    Unsupported,
    Cancelled,
    TimedOut,
    Other,
};

class Error {
public:
    // A Windows error code (GetLastError) in its HRESULT form; `context` names what failed, such
    // as the call ("CreateFileW") or the operation ("open settings.json").
    static Error from_win32(uint32_t code, std::string_view context);
    static Error from_hresult(int32_t hresult, std::string_view context);
    static Error from_kind(ErrorKind kind, std::string_view message);

    ErrorKind kind() const { return m_kind; }
    // The HRESULT of an OS error (0x8007xxxx for Windows error codes); 0 otherwise.
    int32_t code() const { return m_code; }
    std::string_view context() const { return m_context; }
    // For an OS error, the Windows error code inside the HRESULT when it is one (else 0).
    uint32_t win32_code() const;

    // "CONTEXT: SYSTEM MESSAGE (0xCODE)" for OS errors, "CONTEXT" otherwise: for logs.
    std::string to_string() const;

    Error with_context(std::string_view outer) const;

    friend bool operator==(Error const&, Error const&) = default;

private:
    Error(ErrorKind kind, int32_t code, std::string context)
        : m_kind(kind)
        , m_code(code)
        , m_context(std::move(context))
    {
    }

    ErrorKind m_kind;
    int32_t m_code;
    std::string m_context;
};

// HRESULT_FROM_WIN32 without the Windows header: 0 stays 0, codes already in HRESULT form
// (negative) stay as they are.
constexpr int32_t hresult_from_win32(uint32_t code)
{
    return static_cast<int32_t>(code) <= 0 ? static_cast<int32_t>(code)
                                           : static_cast<int32_t>((code & 0xFFFFu) | 0x80070000u);
}

// A class, not an alias, so that GCC warns when a result is dropped. (E defaults to Error in its
// declaration, platform/forward.h.)
template<class T, class E> class [[nodiscard]] Result : public std::expected<T, E> {
public:
    using std::expected<T, E>::expected;
    Result(E error)
        : std::expected<T, E>(std::unexpect, std::move(error))
    {
    }
};

namespace detail {
template<class R> decltype(auto) take_value(R&& result)
{
    using Value = typename std::remove_cvref_t<R>::value_type;
    if constexpr (std::is_void_v<Value>)
        return;
    else
        return Value(std::move(*result));
}
} // namespace detail

} // namespace vumo

template<> struct fmt::formatter<vumo::Error> : fmt::formatter<std::string_view> {
    auto format(vumo::Error const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(e.to_string(), context);
    }
};

#define VUMO_TRY(expression)                                               \
    __extension__({                                                        \
        auto&& vumo_try_result_ = (expression);                            \
        if (!vumo_try_result_) [[unlikely]]                                \
            return ::std::unexpected(std::move(vumo_try_result_).error()); \
        ::vumo::detail::take_value(std::move(vumo_try_result_));           \
    })

// Only where failure is impossible; a failure is a broken invariant.
#define VUMO_MUST(expression)                                                            \
    __extension__({                                                                      \
        auto&& vumo_must_result_ = (expression);                                         \
        if (!vumo_must_result_) [[unlikely]]                                             \
            ::vumo::panic("VUMO_MUST failed: " + vumo_must_result_.error().to_string()); \
        ::vumo::detail::take_value(std::move(vumo_must_result_));                        \
    })
