#pragma once

// Files in memory behind the file-system interface, counting whole-file reads: for the tests of
// the readers that go through an item's file system.

#include "core/fs/memory_reader.h"
#include "core/tests/file_system_stub.h"

#include <map>
#include <mutex>
#include <string>

namespace vumo::core {

// Files in memory, counting whole-file reads.
class MemoryFileSystem final : public vumo::test::FileSystemStub {
public:
    void add(std::string path, Bytes bytes) { m_files[std::move(path)] = std::move(bytes); }
    int reads() const
    {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

    IoResult<Bytes> read_file(std::string_view path, uint64_t limit) const override
    {
        std::lock_guard lock(m_mutex);
        ++m_reads;
        auto found = m_files.find(std::string(path));
        if (found == m_files.end())
            return IoError::from_kind(IoErrorKind::NotFound, "no such file");
        if (found->second.size() > limit)
            return IoError::from_kind(IoErrorKind::Other, "io.too_large");
        return found->second;
    }
    IoResult<Bytes> read_head(std::string_view path, uint64_t count) const override
    {
        auto found = m_files.find(std::string(path));
        if (found == m_files.end())
            return IoError::from_kind(IoErrorKind::NotFound, "no such file");
        return Bytes(found->second.begin(), found->second.begin() + std::min<size_t>(count, found->second.size()));
    }
    int opens() const
    {
        std::lock_guard lock(m_mutex);
        return m_opens;
    }
    IoResult<std::unique_ptr<FileReader>> open_reader(std::string_view path) const override
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_opens;
        }
        auto found = m_files.find(std::string(path));
        if (found == m_files.end())
            return IoError::from_kind(IoErrorKind::NotFound, "no such file");
        return std::unique_ptr<FileReader>(std::make_unique<MemoryReader>(found->second));
    }

private:
    std::map<std::string, Bytes> m_files;
    mutable std::mutex m_mutex;
    mutable int m_reads = 0;
    mutable int m_opens = 0;
};

} // namespace vumo::core
