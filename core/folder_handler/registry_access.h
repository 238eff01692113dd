#pragma once

// The registry as the folder handler's work sees it: values read, written and deleted, keys
// tested and removed once empty, and nothing outside the classes branch "Software\Classes". Every
// operation checks the key path first and refuses any other, so no caller can reach other parts
// of the registry through it. Nothing is logged here; the caller decides what a failure means.
// The operations hold no state and may run on any thread.

#include "core/folder_handler/folder_handler_error.h"
#include "platform/error.h"
#include "platform/forward.h"
#include "platform/os_error.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

enum class RegistryRoot : uint8_t {
    CurrentUser,
    LocalMachine,
};

// A value as stored: its registry type (REG_SZ, REG_DWORD...) and its raw bytes, strings in their
// UTF-16 form with whatever terminator the writer put there.
struct RegValue {
    uint32_t kind = 0;
    std::vector<uint8_t> data;

    friend bool operator==(RegValue const&, RegValue const&) = default;
};

// The text of a string value (REG_SZ or REG_EXPAND_SZ) up to its first NUL, whatever the writer
// left after it; none for the other kinds.
std::optional<std::string> reg_value_text(RegValue const& value);

// A path below "Software\Classes\" (ASCII letters in any case) that names a key and holds no "..".
bool is_classes_key_path(std::string_view path);

// The failure of one step ("open", "create", "query", "read", "write", "delete value",
// "inspect", "delete key"): "open Software\Classes\X: error 5".
FolderHandlerError registry_failure(std::string_view step, std::string_view path, uint32_t code);

// Value names are UTF-8; the empty name is the key's default value. Paths are relative to the root.

// None when the key or the value does not exist.
Result<std::optional<RegValue>, FolderHandlerError> reg_read_value(
    RegistryRoot root, std::string_view path, std::string_view name);
// Creates the key and its missing parents first.
Result<void, FolderHandlerError> reg_write_value(
    RegistryRoot root, std::string_view path, std::string_view name, RegValue const& value);
// A missing key or value counts as deleted.
Result<void, FolderHandlerError> reg_delete_value(RegistryRoot root, std::string_view path, std::string_view name);
// True when the key is gone afterwards (deleted now, or missing already); false when it still
// holds subkeys or values and was left alone.
Result<bool, FolderHandlerError> reg_delete_empty_key(RegistryRoot root, std::string_view path);
// Whether the key can be opened for reading.
bool reg_key_exists(RegistryRoot root, std::string_view path);

// The registry of the folder handler's code: the operations above on the current user's keys.
class RegistryAccess {
public:
    virtual ~RegistryAccess() = default;
    virtual Result<std::optional<RegValue>, FolderHandlerError> read_value(
        std::string_view path, std::string_view name) const = 0;
    virtual bool key_exists(std::string_view path) const = 0;
    virtual Result<void, FolderHandlerError> write_value(
        std::string_view path, std::string_view name, RegValue const& value) const = 0;
    virtual Result<void, FolderHandlerError> delete_value(std::string_view path, std::string_view name) const = 0;
    virtual Result<bool, FolderHandlerError> delete_empty_key(std::string_view path) const = 0;
};

RegistryAccess const& current_user_registry();

// A failed Windows call as an OsError: the description the error-information object carries
// (it is released), else the system's message for the code; code 0 when the call left none.
OsError to_os_error(IErrorInfo* info, int32_t hresult);

} // namespace vumo::core
