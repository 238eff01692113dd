#pragma once

// A FileReader over bytes in memory: for readers of file formats that take a reader, when the
// bytes are already read (an embedded stream, a test's file, a fuzzer's input). It can be told
// to fail its reads or seeks, so that callers' handling of I/O failures can be shown.

#include "core/fs/file_system.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vumo::core {

class MemoryReader final : public FileReader {
public:
    explicit MemoryReader(Bytes bytes)
        : m_bytes(std::move(bytes))
    {
    }

    IoResult<size_t> read(std::span<uint8_t> buffer) override
    {
        ++reads;
        if (fail_reads)
            return IoError::from_kind(IoErrorKind::Other, "read failed (test)");
        if (m_at >= m_bytes.size())
            return size_t { 0 };
        size_t const n = std::min<uint64_t>(buffer.size(), m_bytes.size() - m_at);
        std::memcpy(buffer.data(), m_bytes.data() + m_at, n);
        m_at += n;
        return n;
    }

    IoResult<uint64_t> seek(Origin origin, int64_t offset) override
    {
        if (fail_seeks)
            return IoError::from_kind(IoErrorKind::Other, "seek failed (test)");
        int64_t const base = origin == Origin::Start ? 0
            : origin == Origin::End                  ? static_cast<int64_t>(m_bytes.size())
                                                     : static_cast<int64_t>(m_at);
        if (offset < 0 && -offset > base)
            return IoError::from_kind(IoErrorKind::InvalidInput, "seek before the start");
        m_at = static_cast<uint64_t>(base + offset);
        return m_at;
    }

    Bytes const& bytes() const { return m_bytes; }

    bool fail_reads = false;
    bool fail_seeks = false;
    int reads = 0;

private:
    Bytes m_bytes;
    uint64_t m_at = 0;
};

} // namespace vumo::core
