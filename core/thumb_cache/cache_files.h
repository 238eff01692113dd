#pragma once

// The file operations of the thumbnail cache, on Windows' file API: files opened with full
// sharing and read and written at offsets (so several threads may read one handle at once), the
// exclusive lock of the lock file, and the few folder operations the store needs. Paths are
// UTF-8 (WTF-8).

#include "platform/error.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vumo::core {

class CacheFile {
public:
    enum class Mode : uint8_t {
        CreateNew, // read and write; fails when the file exists
        OpenExisting, // read and write; fails when it is missing
        OpenOrCreate, // read and write
        CreateOrTruncate, // write
        ReadOnly,
    };

    static Result<CacheFile> open(std::string_view path, Mode mode);

    CacheFile(CacheFile&&) noexcept;
    CacheFile& operator=(CacheFile&&) noexcept;
    ~CacheFile();

    // Exactly buffer.size() bytes at `offset`; the end of the file first is an error.
    Result<void> read_exact_at(uint64_t offset, std::span<uint8_t> buffer) const;
    // All the bytes at `offset`; a write that writes nothing is an error.
    Result<void> write_all_at(uint64_t offset, std::span<uint8_t const> bytes) const;
    Result<uint64_t> length() const;
    Result<void> truncate(uint64_t length) const;
    // The exclusive lock over the whole file, without waiting: false when another holds it.
    Result<bool> try_lock_exclusive() const;

    struct Impl;

private:
    explicit CacheFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

struct FolderItem {
    std::string name;
    bool is_folder = false;
    bool is_link = false; // a symbolic link or junction
};

Result<void> create_folders(std::string_view path);
Result<std::vector<FolderItem>> list_folder(std::string_view path);
// NotFound when there was nothing to delete.
Result<void> delete_file(std::string_view path);
// Removes a folder with everything in it; links inside are removed, not followed.
Result<void> remove_folder_tree(std::string_view path);
Result<void> rename_over(std::string_view from, std::string_view to);
// The whole file, at most `limit` bytes long.
Result<std::vector<uint8_t>> read_whole_file(std::string_view path, uint64_t limit);

} // namespace vumo::core
