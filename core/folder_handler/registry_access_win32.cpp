#include "core/folder_handler/registry_access.h"
#include "platform/handle.h"
#include "platform/platform_error.h"
#include "platform/utf.h"

#include <windows.h>

#include <algorithm>
#include <variant>

namespace vumo::core {

namespace {

struct NotFound { };

HKEY root_key(RegistryRoot root) { return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

FolderHandlerError refused(std::string_view path)
{
    return { FolderHandlerError::Kind::OutsideClasses, std::string(path) };
}

// The open key, or NotFound when it (or a parent) does not exist.
Result<std::variant<UniqueRegistryKey, NotFound>, FolderHandlerError> reg_open_key(
    RegistryRoot root, std::string_view path, REGSAM access)
{
    if (!is_classes_key_path(path))
        return std::unexpected(refused(path));
    UniqueRegistryKey key;
    LSTATUS const status = RegOpenKeyExW(root_key(root), to_wide_nul(path).c_str(), 0, access, key.put());
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
        return NotFound {};
    if (status != ERROR_SUCCESS)
        return std::unexpected(registry_failure("open", path, static_cast<uint32_t>(status)));
    return key;
}

class CurrentUserRegistry final : public RegistryAccess {
public:
    Result<std::optional<RegValue>, FolderHandlerError> read_value(
        std::string_view path, std::string_view name) const override
    {
        return reg_read_value(RegistryRoot::CurrentUser, path, name);
    }
    bool key_exists(std::string_view path) const override { return reg_key_exists(RegistryRoot::CurrentUser, path); }
    Result<void, FolderHandlerError> write_value(
        std::string_view path, std::string_view name, RegValue const& value) const override
    {
        return reg_write_value(RegistryRoot::CurrentUser, path, name, value);
    }
    Result<void, FolderHandlerError> delete_value(std::string_view path, std::string_view name) const override
    {
        return reg_delete_value(RegistryRoot::CurrentUser, path, name);
    }
    Result<bool, FolderHandlerError> delete_empty_key(std::string_view path) const override
    {
        return reg_delete_empty_key(RegistryRoot::CurrentUser, path);
    }
};

} // namespace

Result<std::optional<RegValue>, FolderHandlerError> reg_read_value(
    RegistryRoot root, std::string_view path, std::string_view name)
{
    auto opened = reg_open_key(root, path, KEY_READ);
    if (!opened)
        return std::unexpected(std::move(opened.error()));
    auto* key = std::get_if<UniqueRegistryKey>(&*opened);
    if (!key)
        return std::nullopt;
    auto const value_name = to_wide_nul(name);
    DWORD kind = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key->get(), value_name.c_str(), nullptr, &kind, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return std::nullopt;
    if (status != ERROR_SUCCESS)
        return std::unexpected(registry_failure("query", path, static_cast<uint32_t>(status)));
    // A value that grows between the two calls fails the second one with ERROR_MORE_DATA.
    std::vector<uint8_t> data(size, 0);
    DWORD read = size;
    status = RegQueryValueExW(key->get(), value_name.c_str(), nullptr, &kind, data.data(), &read);
    if (status != ERROR_SUCCESS)
        return std::unexpected(registry_failure("read", path, static_cast<uint32_t>(status)));
    data.resize(std::min<size_t>(read, data.size()));
    return RegValue { kind, std::move(data) };
}

Result<void, FolderHandlerError> reg_write_value(
    RegistryRoot root, std::string_view path, std::string_view name, RegValue const& value)
{
    if (!is_classes_key_path(path))
        return std::unexpected(refused(path));
    UniqueRegistryKey key;
    LSTATUS status = RegCreateKeyExW(root_key(root), to_wide_nul(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
        KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, key.put(), nullptr);
    if (status != ERROR_SUCCESS)
        return std::unexpected(registry_failure("create", path, static_cast<uint32_t>(status)));
    status = RegSetValueExW(
        key.get(), to_wide_nul(name).c_str(), 0, value.kind, value.data.data(), static_cast<DWORD>(value.data.size()));
    if (status != ERROR_SUCCESS)
        return std::unexpected(registry_failure("write", path, static_cast<uint32_t>(status)));
    return {};
}

Result<void, FolderHandlerError> reg_delete_value(RegistryRoot root, std::string_view path, std::string_view name)
{
    auto opened = reg_open_key(root, path, KEY_WRITE);
    if (!opened)
        return std::unexpected(std::move(opened.error()));
    auto* key = std::get_if<UniqueRegistryKey>(&*opened);
    if (!key)
        return {};
    LSTATUS const status = RegDeleteValueW(key->get(), to_wide_nul(name).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return std::unexpected(registry_failure("delete value", path, static_cast<uint32_t>(status)));
    return {};
}

Result<bool, FolderHandlerError> reg_delete_empty_key(RegistryRoot root, std::string_view path)
{
    {
        auto opened = reg_open_key(root, path, KEY_READ);
        if (!opened)
            return std::unexpected(std::move(opened.error()));
        auto* key = std::get_if<UniqueRegistryKey>(&*opened);
        if (!key)
            return true;
        DWORD subkeys = 0;
        DWORD values = 0;
        LSTATUS const status = RegQueryInfoKeyW(key->get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
            &values, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS)
            return std::unexpected(registry_failure("inspect", path, static_cast<uint32_t>(status)));
        if (subkeys != 0 || values != 0)
            return false;
    }
    LSTATUS const status = RegDeleteKeyW(root_key(root), to_wide_nul(path).c_str());
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return std::unexpected(registry_failure("delete key", path, static_cast<uint32_t>(status)));
    return true;
}

bool reg_key_exists(RegistryRoot root, std::string_view path)
{
    auto opened = reg_open_key(root, path, KEY_READ);
    return opened && std::holds_alternative<UniqueRegistryKey>(*opened);
}

RegistryAccess const& current_user_registry()
{
    static CurrentUserRegistry const s_registry;
    return s_registry;
}

OsError to_os_error(IErrorInfo* info, int32_t hresult) { return *os_error_from_hresult(info, hresult).os_error(); }

} // namespace vumo::core
