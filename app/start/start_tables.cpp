#include "app/start/start_tables.h"

namespace vumo::app {

namespace {

class LocalFiles final : public FileSystemTable {
public:
    bool remote() const override { return false; }
};

class RemoteFiles final : public FileSystemTable {
public:
    explicit RemoteFiles(std::filesystem::path cache_folder)
        : m_cache_folder(std::move(cache_folder))
    {
    }
    bool remote() const override { return true; }

private:
    std::filesystem::path m_cache_folder;
};

} // namespace

StartTables build_start_tables(std::filesystem::path const& remote_cache_folder,
    std::optional<std::string> app_user_model_id, std::shared_ptr<CredentialStore> credentials)
{
    StartTables tables;
    tables.local_files = std::make_shared<LocalFiles>();
    tables.remote_files = std::make_shared<RemoteFiles>(remote_cache_folder);
    tables.windows = windows_platform(std::move(app_user_model_id));
    tables.remote = remote_shell(tables.windows);
    tables.credentials = std::move(credentials);
    return tables;
}

} // namespace vumo::app
