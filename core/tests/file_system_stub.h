#pragma once

// A file system that supports nothing: test fakes derive from it and override only the
// operations their tests reach, so a test that strays gets a clear Unsupported error.

#include "core/fs/file_system.h"

namespace vumo::test {

using namespace vumo::core;

class FileSystemStub : public FileSystem {
public:
    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view) const override { return unsupported(); }
    IoResult<Entry> stat(std::string_view) const override { return unsupported(); }
    std::optional<std::string> stored_name(std::string_view) const override { return std::nullopt; }
    IoResult<WatchGuard> watch_dir(std::string_view, WatchCallback) const override { return unsupported(); }
    IoResult<WatchGuard> watch_dir_ex(std::string_view, WatchCallback) const override { return unsupported(); }
    IoResult<Bytes> read_file(std::string_view, uint64_t) const override { return unsupported(); }
    IoResult<Bytes> read_head(std::string_view, uint64_t) const override { return unsupported(); }
    IoResult<std::unique_ptr<FileReader>> open_reader(std::string_view) const override { return unsupported(); }
    IoResult<std::unique_ptr<FileReader>> open_sequential(std::string_view) const override { return unsupported(); }
    IoResult<std::string> read_link(std::string_view) const override { return unsupported(); }
    IoResult<void> scan_dir(std::string_view, ScanCallback const&) const override { return unsupported(); }
    IoResult<WatchGuard> watch_dir_generic(std::string_view, WatchCallback) const override { return unsupported(); }

protected:
    static IoError unsupported() { return IoError::from_kind(IoErrorKind::Unsupported, "not in this fake"); }
};

} // namespace vumo::test
