#pragma once

// The application's error: how the program's operations on the operating system report a
// failure, and the sentence the user is shown for it.

#include "platform/os_error.h"

#include <string>
#include <utility>
#include <variant>

namespace vumo::app {

class AppError {
public:
    // A failed Windows call.
    using Os = OsError;
    using Case = std::variant<Os>;

    AppError(Os error)
        : m_case(std::move(error))
    {
    }

    Case const& which() const { return m_case; }

    // What the user sees: for a failed Windows call, the system's message (or its code when
    // there is none).
    std::string message() const;

    friend bool operator==(AppError const&, AppError const&) = default;

private:
    Case m_case;
};

} // namespace vumo::app
