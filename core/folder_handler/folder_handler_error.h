#pragma once

#include <fmt/core.h>

#include <cstdint>
#include <string>

namespace vumo::core {

// A failure of registering the program as the handler of folder opens under the current user's
// classes key, or of keeping the previous values in the backup file. Its text goes to the log,
// so it stays in English.
struct FolderHandlerError {
    enum class Kind : uint8_t {
        RegistryFailed,
        BackupFailed,
        // A key below anything but Software\Classes was about to be written or deleted.
        OutsideClasses,
        // The path to register is not one that COM could start as a local server.
        NotExePath,
    };
    Kind kind;
    std::string detail;

    friend bool operator==(FolderHandlerError const&, FolderHandlerError const&) = default;
};

// A fixed English prefix per kind, followed directly by the detail.
std::string folder_handler_error_message(FolderHandlerError const& error);

} // namespace vumo::core

template<> struct fmt::formatter<vumo::core::FolderHandlerError> : fmt::formatter<std::string_view> {
    auto format(vumo::core::FolderHandlerError const& e, fmt::format_context& context) const
    {
        return fmt::formatter<std::string_view>::format(vumo::core::folder_handler_error_message(e), context);
    }
};
