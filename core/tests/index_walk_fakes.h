#pragma once

// A file system of folders held in memory for the index build tests: each folder lists its items
// in order, with read errors among them where a test wants them, or fails to list at all. It
// counts the listings it serves and can call a test's hook before each one.

#include "core/model/entry.h"
#include "core/tests/file_system_stub.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace vumo::test {

using FakeItem = std::variant<Entry, IoError>;

inline Entry fake_file(std::string_view name, uint64_t size = 0, uint32_t attributes = 0x20,
    std::optional<FileTime> modified = std::nullopt)
{
    return new_entry(name, EntryKind::file(), size, modified, attributes);
}

inline Entry fake_folder(std::string_view name, uint32_t attributes = 0x10, std::optional<FileTime> modified = {})
{
    return new_entry(name, EntryKind::folder(), 0, modified, attributes);
}

class FakeFolders final : public FileSystemStub {
public:
    void add(std::string path, std::vector<FakeItem> items)
    {
        std::lock_guard lock(m_mutex);
        m_folders[std::move(path)] = std::move(items);
    }

    // Called on the listing thread before a folder is listed.
    std::function<void(std::string_view path)> before_listing;

    IoResult<std::unique_ptr<EntryReader>> read_dir(std::string_view path) const override
    {
        if (before_listing)
            before_listing(path);
        std::lock_guard lock(m_mutex);
        ++m_listed[std::string(path)];
        auto const found = m_folders.find(std::string(path));
        if (found == m_folders.end())
            return std::unexpected(IoError::from_os_code(3));
        return std::make_unique<Reader>(found->second);
    }

    int listed(std::string const& path) const
    {
        std::lock_guard lock(m_mutex);
        auto const found = m_listed.find(path);
        return found == m_listed.end() ? 0 : found->second;
    }

private:
    class Reader final : public EntryReader {
    public:
        explicit Reader(std::vector<FakeItem> items)
            : m_items(std::move(items))
        {
        }
        std::optional<IoResult<Entry>> next() override
        {
            if (m_next == m_items.size())
                return std::nullopt;
            auto const& item = m_items[m_next++];
            if (auto const* entry = std::get_if<Entry>(&item))
                return IoResult<Entry>(*entry);
            return IoResult<Entry>(std::unexpected(std::get<IoError>(item)));
        }

    private:
        std::vector<FakeItem> m_items;
        size_t m_next = 0;
    };

    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<FakeItem>> m_folders;
    mutable std::map<std::string, int> m_listed;
};

} // namespace vumo::test
