#include "core/folder_handler/folder_handler_error.h"

#include <string_view>

namespace vumo::core {

std::string folder_handler_error_message(FolderHandlerError const& error)
{
    std::string_view prefix;
    switch (error.kind) {
    case FolderHandlerError::Kind::RegistryFailed:
        prefix = "registry: ";
        break;
    case FolderHandlerError::Kind::BackupFailed:
        prefix = "backup: ";
        break;
    case FolderHandlerError::Kind::OutsideClasses:
        prefix = "refusing to touch a key outside Software\\Classes: ";
        break;
    case FolderHandlerError::Kind::NotExePath:
        prefix = "not an exe path COM can start: ";
        break;
    }
    std::string text(prefix);
    text += error.detail;
    return text;
}

} // namespace vumo::core
