#pragma once

// The local file system on the Windows file API. It holds no state of its own; the one piece of
// shared state it touches is the process-wide set of volumes that refused fast enumeration.

#include "core/fs/file_system.h"

namespace vumo::core {

class WindowsFileSystem final : public FileSystem {
public:
    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view path) const override;
    IoResult<Entry> stat(std::string_view path) const override;
    std::optional<std::string> stored_name(std::string_view path) const override;
    IoResult<WatchGuard> watch_dir(std::string_view path, WatchCallback callback) const override;
    IoResult<WatchGuard> watch_dir_ex(std::string_view path, WatchCallback callback) const override;
    IoResult<Bytes> read_file(std::string_view path, uint64_t limit) const override;
    IoResult<Bytes> read_head(std::string_view path, uint64_t count) const override;
    IoResult<std::unique_ptr<FileReader>> open_reader(std::string_view path) const override;
    IoResult<std::unique_ptr<FileReader>> open_sequential(std::string_view path) const override;
    IoResult<std::string> read_link(std::string_view path) const override;
    IoResult<void> scan_dir(std::string_view path, ScanCallback const& callback) const override;
    IoResult<WatchGuard> watch_dir_generic(std::string_view path, WatchCallback callback) const override;
};

// The process's one local file system.
std::shared_ptr<WindowsFileSystem const> local_file_system();

} // namespace vumo::core
