#pragma once

// The application's error: how the program's operations on the operating system report a
// failure, and the sentence the user is shown for it.

#include "core/net/network_drives.h"
#include "platform/os_error.h"

#include <string>
#include <utility>
#include <variant>

namespace vumo::app {

class AppError {
public:
    // A failed Windows call.
    using Os = OsError;
    // A network share that could not be connected or disconnected.
    using Net = core::NetError;
    using Case = std::variant<Os, Net>;

    AppError(Os error)
        : m_case(std::move(error))
    {
    }
    AppError(Net error)
        : m_case(std::move(error))
    {
    }

    Case const& which() const { return m_case; }

    // What the user sees: for a failed Windows call, the system's message (or its code when
    // there is none); for a network failure, its sentence, or the system's message for an
    // error of no known kind.
    std::string message() const;

    friend bool operator==(AppError const&, AppError const&) = default;

private:
    Case m_case;
};

} // namespace vumo::app
