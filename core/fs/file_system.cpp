#include "core/fs/file_system.h"

#include "core/model/entry.h"
#include "platform/error.h"
#include "platform/utf.h"

#include <utility>

namespace vumo::core {

void EntryReader::skip(size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (!next())
            return;
    }
}

namespace {

class EmptyReader final : public EntryReader {
public:
    std::optional<IoResult<Entry>> next() override { return std::nullopt; }
};

class VectorReader final : public EntryReader {
public:
    explicit VectorReader(std::vector<Entry> entries)
        : m_entries(std::move(entries))
    {
    }
    std::optional<IoResult<Entry>> next() override
    {
        if (m_next >= m_entries.size())
            return std::nullopt;
        return IoResult<Entry>(std::move(m_entries[m_next++]));
    }

private:
    std::vector<Entry> m_entries;
    size_t m_next = 0;
};

} // namespace

std::unique_ptr<EntryReader> empty_entry_reader() { return std::make_unique<EmptyReader>(); }

std::unique_ptr<EntryReader> entry_reader_over(std::vector<Entry> entries)
{
    return std::make_unique<VectorReader>(std::move(entries));
}

IoResult<size_t> FileReader::read_vectored(std::span<std::span<uint8_t> const> buffers)
{
    size_t total = 0;
    for (auto buffer : buffers) {
        while (!buffer.empty()) {
            auto const got = VUMO_TRY(read(buffer));
            if (got == 0)
                return total;
            total += got;
            buffer = buffer.subspan(got);
        }
    }
    return total;
}

IoResult<size_t> FileReader::read_to_end(Bytes& out)
{
    constexpr size_t piece = 8192;
    size_t const start = out.size();
    for (;;) {
        size_t const before = out.size();
        out.resize(before + piece);
        auto got = read(std::span(out).subspan(before));
        if (!got) {
            out.resize(before);
            return std::unexpected(std::move(got).error());
        }
        out.resize(before + *got);
        if (*got == 0)
            return out.size() - start;
    }
}

IoResult<size_t> FileReader::read_to_string(std::string& out)
{
    Bytes bytes;
    auto const count = VUMO_TRY(read_to_end(bytes));
    std::string_view const text(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    if (!is_valid_utf8(text))
        return IoError::from_kind(IoErrorKind::InvalidInput, "stream did not contain valid UTF-8");
    out += text;
    return count;
}

IoResult<void> FileReader::read_exact(std::span<uint8_t> buffer)
{
    while (!buffer.empty()) {
        auto const got = VUMO_TRY(read(buffer));
        if (got == 0)
            return IoError::from_kind(IoErrorKind::Other, "failed to fill whole buffer");
        buffer = buffer.subspan(got);
    }
    return {};
}

IoResult<void> FileReader::rewind()
{
    VUMO_TRY(seek(Origin::Start, 0));
    return {};
}

IoResult<uint64_t> FileReader::stream_length()
{
    auto const position = VUMO_TRY(seek(Origin::Current, 0));
    auto const length = VUMO_TRY(seek(Origin::End, 0));
    if (length != position)
        VUMO_TRY(seek(Origin::Start, static_cast<int64_t>(position)));
    return length;
}

IoResult<uint64_t> FileReader::stream_position() { return seek(Origin::Current, 0); }

IoResult<void> FileReader::seek_relative(int64_t offset)
{
    VUMO_TRY(seek(Origin::Current, offset));
    return {};
}

} // namespace vumo::core
