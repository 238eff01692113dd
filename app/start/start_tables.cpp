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

class WindowsPlatform final : public AppPlatform {
public:
    explicit WindowsPlatform(std::optional<std::string> app_id)
        : m_app_id(std::move(app_id))
    {
    }
    std::optional<std::string> app_user_model_id() const override { return m_app_id; }

private:
    std::optional<std::string> m_app_id;
};

// Remote locations are shown by this process: what the process is comes from the Windows form.
class RemoteShell final : public AppPlatform {
public:
    explicit RemoteShell(std::shared_ptr<AppPlatform> windows)
        : m_windows(std::move(windows))
    {
    }
    std::optional<std::string> app_user_model_id() const override { return m_windows->app_user_model_id(); }

private:
    std::shared_ptr<AppPlatform> m_windows;
};

} // namespace

StartTables build_start_tables(std::filesystem::path const& remote_cache_folder,
    std::optional<std::string> app_user_model_id, std::shared_ptr<CredentialStore> credentials)
{
    StartTables tables;
    tables.local_files = std::make_shared<LocalFiles>();
    tables.remote_files = std::make_shared<RemoteFiles>(remote_cache_folder);
    tables.windows = std::make_shared<WindowsPlatform>(std::move(app_user_model_id));
    tables.remote = std::make_shared<RemoteShell>(tables.windows);
    tables.credentials = std::move(credentials);
    return tables;
}

} // namespace vumo::app
