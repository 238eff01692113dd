#pragma once

// The one interface through which every service of the core reaches folders and files: listing a
// folder, the facts of one item, reading files, resolving links and watching folders. The local
// implementation works on the Windows file API; the remote one serves remote addresses and hands
// every other path to a local one it wraps, so a single value serves every path.
//
// Implementations are shared between threads (listing, watch and worker threads and the UI
// thread) and every operation may run concurrently with any other. Paths cross the interface as
// UTF-8, or as the lossless form of Windows text that may hold lone surrogates.

#include "core/forward.h"
#include "core/fs/io_error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vumo::core {

// What a watch callback receives: the overflow notice, a list of changed paths or a list of
// folder changes. Defined with the folder watch.
// Called on watch threads, never on the caller's thread, any number of times.
using WatchCallback = std::function<void(WatchReport)>;

using Bytes = std::vector<uint8_t>;

// What the watch operations hand back: the one owner of a registered watch, whatever kind it is.
// It has no operation; dropping it ends the watch.
class WatchGuard {
public:
    WatchGuard() = default;
    template<class Watch>
    explicit WatchGuard(std::shared_ptr<Watch> watch)
        : m_watch(std::move(watch))
    {
    }
    WatchGuard(WatchGuard&&) noexcept = default;
    WatchGuard& operator=(WatchGuard&&) noexcept = default;
    WatchGuard(WatchGuard const&) = delete;
    WatchGuard& operator=(WatchGuard const&) = delete;

    explicit operator bool() const { return m_watch != nullptr; }

private:
    std::shared_ptr<void> m_watch;
};

// A single-pass sequence over a folder's direct children ("." and ".." never appear). Each step
// gives the next entry, the error that ended the listing part-way (nothing follows it), or
// nothing at the end. Dropping a reader closes what it holds open.
class EntryReader {
public:
    virtual ~EntryReader() = default;
    virtual std::optional<IoResult<Entry>> next() = 0;

    // Steps `count` times and discards what comes (an error included); stops early at the end.
    void skip(size_t count);
};

// A reader that ends at once.
std::unique_ptr<EntryReader> empty_entry_reader();
// A reader over ready entries, in order.
std::unique_ptr<EntryReader> entry_reader_over(std::vector<Entry> entries);

// One entry as a folder scan reports it.
struct ScanItem {
    enum class Kind : uint8_t {
        Folder, // `name` and `modified` are set
        File, // `size` is set
        Link, // a symbolic link or junction
        Unreadable, // its facts could not be read
        Skip, // "." or "..": to be ignored
    };
    Kind kind = Kind::Skip;
    std::string name;
    std::optional<int64_t> modified;
    uint64_t size = 0;
};
using ScanCallback = std::function<void(ScanItem const&)>;

// A readable, seekable byte stream over one open file; dropping it closes the file.
class FileReader {
public:
    enum class Origin : uint8_t {
        Start,
        End,
        Current,
    };

    virtual ~FileReader() = default;
    // Reads up to buffer.size() bytes; 0 at the end of the file.
    virtual IoResult<size_t> read(std::span<uint8_t> buffer) = 0;
    // Moves to `offset` from `origin` (Start takes offsets >= 0); gives the new position.
    virtual IoResult<uint64_t> seek(Origin origin, int64_t offset) = 0;

    // Fills the buffers in order until one is not filled completely.
    IoResult<size_t> read_vectored(std::span<std::span<uint8_t> const> buffers);
    // Appends everything up to the end of the file; gives the number of bytes appended.
    IoResult<size_t> read_to_end(Bytes& out);
    // Like read_to_end, for text: fails with InvalidInput when the bytes read are not UTF-8
    // (and then appends nothing).
    IoResult<size_t> read_to_string(std::string& out);
    // Fills the whole buffer, or fails with kind Other ("failed to fill whole buffer").
    IoResult<void> read_exact(std::span<uint8_t> buffer);
    IoResult<void> rewind();
    IoResult<uint64_t> stream_length();
    IoResult<uint64_t> stream_position();
    IoResult<void> seek_relative(int64_t offset);
};

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The folder's direct children.
    virtual IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view path) const = 0;
    // The facts of the item itself; links are not followed.
    virtual IoResult<Entry> stat(std::string_view path) const = 0;
    // The item's name as stored when it differs from the last component written in the path
    // (in letter case, or a long name for a short one); nothing otherwise and on any failure.
    virtual std::optional<std::string> stored_name(std::string_view path) const = 0;
    // A watch of the folder's direct children that reports lists of changed paths.
    virtual IoResult<WatchGuard> watch_dir(std::string_view path, WatchCallback callback) const = 0;
    // A watch that reports lists of folder changes, with the items' facts where the system
    // gives them.
    virtual IoResult<WatchGuard> watch_dir_ex(std::string_view path, WatchCallback callback) const = 0;
    // All bytes of a file no larger than `limit`; a larger file fails before anything is read.
    virtual IoResult<Bytes> read_file(std::string_view path, uint64_t limit) const = 0;
    // The first `count` bytes (fewer when the file is shorter).
    virtual IoResult<Bytes> read_head(std::string_view path, uint64_t count) const = 0;
    // A buffered reader.
    virtual IoResult<std::unique_ptr<FileReader>> open_reader(std::string_view path) const = 0;
    // A reader for reading the file once from start to end.
    virtual IoResult<std::unique_ptr<FileReader>> open_sequential(std::string_view path) const = 0;
    // The target of a symbolic link or junction, as an absolute path.
    virtual IoResult<std::string> read_link(std::string_view path) const = 0;
    // Calls `callback` on the caller's thread once per entry, in the folder's order, before it
    // returns.
    virtual IoResult<void> scan_dir(std::string_view path, ScanCallback const& callback) const = 0;
    // A watch through the generic folder-change watcher, reporting lists of changed paths.
    virtual IoResult<WatchGuard> watch_dir_generic(std::string_view path, WatchCallback callback) const = 0;
};

using SharedFileSystem = std::shared_ptr<FileSystem const>;

} // namespace vumo::core
