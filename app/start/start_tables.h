#pragma once

// The tables through which views reach the file system, the operating system and saved
// passwords, built once at start and handed to every window: the file-system table in its local
// form and its remote form (over the remote hub), the platform (app/platform/app_platform.h) in its
// Windows form and the remote form in front of it, and the credential table over Windows' generic
// credentials. Views are handed the remote forms.

#include "app/platform/app_platform.h"
#include "platform/error.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vumo::app {

class FileSystemTable {
public:
    virtual ~FileSystemTable() = default;
    // Whether the table reaches remote locations (through the hub) rather than local ones.
    virtual bool remote() const = 0;
};

// A secret saved under a target name, for one user.
struct Credential {
    std::string user;
    std::string secret;
};

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    // None when nothing is saved under the target.
    virtual Result<std::optional<Credential>> read(std::string const& target) const = 0;
    virtual Result<void> write(std::string const& target, Credential const& credential) = 0;
    // Removing what is not there succeeds.
    virtual Result<void> remove(std::string const& target) = 0;
};

// Windows' generic credentials of the current user, kept for this logon's user.
std::shared_ptr<CredentialStore> windows_credentials();

struct StartTables {
    std::shared_ptr<FileSystemTable> local_files;
    std::shared_ptr<FileSystemTable> remote_files;
    std::shared_ptr<AppPlatform> windows;
    std::shared_ptr<AppPlatform> remote;
    std::shared_ptr<CredentialStore> credentials;
};

// `app_user_model_id`: the identity the process runs under (none when it has none).
StartTables build_start_tables(std::filesystem::path const& remote_cache_folder,
    std::optional<std::string> app_user_model_id, std::shared_ptr<CredentialStore> credentials);

} // namespace vumo::app
