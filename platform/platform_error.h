#pragma once

// The error of the platform layer's Windows services: a failed operating-system call with its
// system message, an I/O error, a facility this Windows does not have; and, from the file-operation
// engine, a call that failed on one path, the items that failed, an item no longer where it was
// expected, or an operation stopped part-way.

#include "platform/error.h"
#include "platform/forward.h"
#include "platform/item_failure.h"
#include "platform/os_error.h"

#include <fmt/core.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vumo {

class PlatformError {
public:
    enum class Kind : uint8_t {
        Os,
        Io,
        Unsupported,
        Path,
        Items,
        Missing,
        Stopped,
    };

    struct Path {
        std::string path;
        OsError error;
        friend bool operator==(Path const&, Path const&) = default;
    };
    struct Items {
        std::vector<ItemFailure> failed;
        friend bool operator==(Items const&, Items const&) = default;
    };
    struct Missing {
        std::string name; // the item, or the text of a path that names nothing usable
        friend bool operator==(Missing const&, Missing const&) = default;
    };
    struct Stopped {
        std::optional<std::string> partial; // an item that was partly done
        std::vector<ItemFailure> failed;
        friend bool operator==(Stopped const&, Stopped const&) = default;
    };

    static PlatformError os(OsError error) { return PlatformError(std::move(error)); }
    static PlatformError io(Error error) { return PlatformError(std::move(error)); }
    static PlatformError unsupported() { return PlatformError(std::monostate {}); }
    static PlatformError path(std::string path, OsError error)
    {
        return PlatformError(Path { std::move(path), std::move(error) });
    }
    static PlatformError items(std::vector<ItemFailure> failed) { return PlatformError(Items { std::move(failed) }); }
    static PlatformError missing(std::string name) { return PlatformError(Missing { std::move(name) }); }
    static PlatformError stopped(std::optional<std::string> partial, std::vector<ItemFailure> failed)
    {
        return PlatformError(Stopped { std::move(partial), std::move(failed) });
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    // The failed call's code and message, when kind() is Os; else null.
    OsError const* os_error() const { return std::get_if<OsError>(&m_value); }
    // The I/O error, when kind() is Io; else null.
    Error const* io_error() const { return std::get_if<Error>(&m_value); }
    Path const* path_error() const { return std::get_if<Path>(&m_value); }
    // The failed items of the Items form; null for every other form.
    Items const* items_error() const { return std::get_if<Items>(&m_value); }
    Items* items_error() { return std::get_if<Items>(&m_value); }
    Missing const* missing_error() const { return std::get_if<Missing>(&m_value); }
    Stopped const* stopped_error() const { return std::get_if<Stopped>(&m_value); }

    // For logs: the OS error's text form, the I/O error's text, "not supported", the path and its
    // error, the failed items' paths and wording, the missing item's name, or "stopped".
    std::string to_string() const;

    friend bool operator==(PlatformError const&, PlatformError const&) = default;

private:
    using Value = std::variant<OsError, Error, std::monostate, Path, Items, Missing, Stopped>;
    explicit PlatformError(Value value)
        : m_value(std::move(value))
    {
    }

    // In the order of Kind.
    Value m_value;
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
