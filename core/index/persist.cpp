#include "core/index/persist.h"

#include "platform/thread.h"
#include "platform/utf.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace vumo::core::index {

namespace {

constexpr char magic[8] = { 'V', 'U', 'M', 'O', 'I', 'D', 'X', '8' };
constexpr size_t header_bytes = 24;
constexpr size_t cursor_record_bytes = 17;
constexpr uint32_t entries_per_run = 65536;

// Element sizes of the ten sections, in file order.
constexpr std::array<uint64_t, index_section_count> element_bytes = { 1, 8, 4, 4, 4, 8, 4, 1, 4, 88 };

template<class T> T load(uint8_t const* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

uint64_t align8(uint64_t position) { return (position + 7) & ~uint64_t(7); }

class Reader {
public:
    explicit Reader(std::span<uint8_t const> image)
        : m_image(image)
    {
    }
    bool has(uint64_t bytes) const { return m_image.size() - m_position >= bytes; }
    template<class T> T take()
    {
        T const value = load<T>(m_image.data() + m_position);
        m_position += sizeof(T);
        return value;
    }
    std::string_view take_text(size_t length)
    {
        std::string_view const text(reinterpret_cast<char const*>(m_image.data() + m_position), length);
        m_position += length;
        return text;
    }
    uint64_t position() const { return m_position; }
    void seek(uint64_t position) { m_position = position; }

private:
    std::span<uint8_t const> m_image;
    uint64_t m_position = 0;
};

// The workers of the deep checks: the calling thread and up to three more.
template<class Work> void run_workers(size_t workers, Work const& work)
{
    std::vector<Thread> threads;
    for (size_t i = 1; i < workers; ++i) {
        auto thread = Thread::spawn("index-validate", [&work](std::stop_token) { work(); });
        if (!thread)
            break;
        threads.push_back(std::move(*thread));
    }
    work();
    for (auto& thread : threads)
        thread.join();
}

// Merges the record-start bits of one bitmap word into the shared map.
class BitGatherer {
public:
    explicit BitGatherer(std::vector<std::atomic<uint64_t>>& bitmap)
        : m_bitmap(bitmap)
    {
    }
    ~BitGatherer() { flush(); }
    void set(uint64_t bit)
    {
        uint64_t const word = bit / 64;
        if (word != m_word) {
            flush();
            m_word = word;
        }
        m_bits |= uint64_t(1) << (bit % 64);
    }
    void flush()
    {
        if (m_bits != 0)
            m_bitmap[m_word].fetch_or(m_bits, std::memory_order_relaxed);
        m_bits = 0;
    }

private:
    std::vector<std::atomic<uint64_t>>& m_bitmap;
    uint64_t m_word = 0;
    uint64_t m_bits = 0;
};

template<class T> bool strictly_ascending_below(std::span<T const> values, uint64_t limit)
{
    for (size_t i = 1; i < values.size(); ++i)
        if (values[i] <= values[i - 1])
            return false;
    return values.empty() || values.back() < limit;
}

// Hands bytes to the file in pieces of at least 8 KiB and counts them.
class BufferedWriter {
public:
    explicit BufferedWriter(IndexFileWriter const& write)
        : m_write(write)
    {
        m_buffer.reserve(8192);
    }
    Result<void> put(std::span<uint8_t const> bytes)
    {
        m_position += bytes.size();
        if (m_buffer.size() + bytes.size() <= m_buffer.capacity()) {
            m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
            return {};
        }
        VUMO_TRY(flush());
        if (bytes.size() >= m_buffer.capacity())
            return m_write(bytes);
        m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
        return {};
    }
    template<class T> Result<void> put_value(T value)
    {
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof value);
        return put(bytes);
    }
    template<class T> Result<void> put_column(IndexColumn<T> const& column)
    {
        auto const slice = column.as_slice();
        return put({ reinterpret_cast<uint8_t const*>(slice.data()), slice.size_bytes() });
    }
    Result<void> pad()
    {
        static constexpr uint8_t zeros[8] = {};
        return put(std::span(zeros, align8(m_position) - m_position));
    }
    Result<void> flush()
    {
        if (m_buffer.empty())
            return {};
        auto result = m_write(m_buffer);
        m_buffer.clear();
        return result;
    }

private:
    IndexFileWriter const& m_write;
    std::vector<uint8_t> m_buffer;
    uint64_t m_position = 0;
};

} // namespace

Error index_format_error() { return Error::from_kind(ErrorKind::InvalidInput, "index format"); }

bool is_index_format_error(Error const& error)
{
    return error.kind() == ErrorKind::InvalidInput && error.context() == "index format";
}

Result<IndexFileHeader> parse_index_file(std::span<uint8_t const> image)
{
    if (image.size() < sizeof magic || std::memcmp(image.data(), magic, sizeof magic) != 0
        || image.size() < header_bytes)
        return index_format_error();
    Reader in(image);
    in.seek(sizeof magic);
    IndexFileHeader header;
    header.generation = in.take<uint64_t>();
    uint32_t const options = in.take<uint32_t>();
    header.skip_build_dirs = (options & 1) != 0;
    header.settings_fingerprint = options >> 1;
    uint32_t const root_count = in.take<uint32_t>();
    // The lists grow as records are read, so a huge count in a short file fails before it costs.
    for (uint32_t i = 0; i < root_count; ++i) {
        if (!in.has(4))
            return index_format_error();
        uint32_t const length = in.take<uint32_t>();
        if (!in.has(length))
            return index_format_error();
        auto const text = in.take_text(length);
        if (!is_valid_utf8(text))
            return index_format_error();
        header.roots.emplace_back(text);
    }
    for (uint32_t i = 0; i < root_count; ++i) {
        if (!in.has(cursor_record_bytes))
            return index_format_error();
        bool const present = in.take<uint8_t>() == 1;
        Cursor cursor;
        cursor.journal = in.take<uint64_t>();
        cursor.usn = in.take<int64_t>();
        header.journal_cursors.push_back(present ? std::optional(cursor) : std::nullopt);
    }
    if (!in.has(48))
        return index_format_error();
    header.names_len = in.take<uint64_t>();
    header.entry_count = in.take<uint64_t>();
    header.large_size_count = in.take<uint64_t>();
    header.name_record_count = in.take<uint64_t>();
    header.name_block_count = in.take<uint64_t>();
    header.summary_count = in.take<uint64_t>();

    uint64_t const counts[index_section_count] = { header.names_len, header.entry_count, header.entry_count,
        header.entry_count, header.large_size_count, header.large_size_count, header.name_block_count,
        header.entry_count, header.summary_count, header.summary_count };
    uint64_t position = in.position();
    for (size_t i = 0; i < index_section_count; ++i) {
        uint64_t const offset = align8(position);
        if (counts[i] > UINT64_MAX / element_bytes[i] || offset > image.size())
            return index_format_error();
        uint64_t const bytes = counts[i] * element_bytes[i];
        if (bytes > image.size() - offset)
            return index_format_error();
        header.section_offsets[i] = offset;
        position = offset + bytes;
    }
    if (position != image.size())
        return index_format_error();
    return header;
}

Result<void> validate_index_sections(std::span<EntryRecord const> entries, std::span<uint8_t const> names,
    std::span<uint32_t const> name_block_offsets, uint64_t name_record_count)
{
    uint64_t const names_len = names.size();
    uint64_t const blocks = name_block_offsets.size();
    if (blocks != (name_record_count + records_per_block - 1) / records_per_block)
        return index_format_error();
    if ((blocks == 0) != names.empty() || (blocks != 0 && name_block_offsets[0] != 0))
        return index_format_error();
    for (size_t k = 0; k < blocks; ++k) {
        if (name_block_offsets[k] % 4 != 0 || name_block_offsets[k] >= names_len
            || (k > 0 && name_block_offsets[k] <= name_block_offsets[k - 1]))
            return index_format_error();
    }
    if (entries.size() >= 0x10000000)
        return index_format_error();

    size_t workers = 1;
    if (names_len + 8 * entries.size() >= 0x400000)
        workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);

    std::vector<std::atomic<uint64_t>> bitmap((names_len / 4 + 63) / 64 + 1);
    std::atomic<bool> failed = false;
    std::atomic<uint64_t> next_block = 0;
    auto check_blocks = [&] {
        BitGatherer bits(bitmap);
        for (;;) {
            uint64_t const k = next_block.fetch_add(1, std::memory_order_relaxed);
            if (k >= blocks || failed.load(std::memory_order_relaxed))
                return;
            uint64_t const start = name_block_offsets[k];
            uint64_t const end = k + 1 < blocks ? name_block_offsets[k + 1] : names_len;
            uint64_t const expected
                = k + 1 < blocks ? records_per_block : name_record_count - records_per_block * (blocks - 1);
            bool ok = end >= start && end <= names_len
                && is_valid_utf8({ reinterpret_cast<char const*>(names.data()) + start, end - start });
            uint64_t count = 0;
            uint64_t p = start;
            while (ok && p < end) {
                auto const record = read_name_record(names, p);
                if (!record || record->next_offset > end) {
                    ok = false;
                    break;
                }
                bits.set(p / 4);
                ++count;
                p = record->next_offset;
            }
            if (!ok || p != end || count != expected) {
                failed = true;
                return;
            }
        }
    };
    run_workers(workers, check_blocks);
    if (failed)
        return index_format_error();

    std::atomic<uint64_t> next_run = 0;
    uint64_t const entry_count = entries.size();
    auto check_entries = [&] {
        for (;;) {
            uint64_t const run = next_run.fetch_add(1, std::memory_order_relaxed);
            uint64_t const first = run * entries_per_run;
            if (first >= entry_count || failed.load(std::memory_order_relaxed))
                return;
            uint64_t const last = std::min<uint64_t>(first + entries_per_run, entry_count);
            for (uint64_t e = first; e < last; ++e) {
                uint32_t const parent = entries[e].parent();
                uint32_t const offset = entries[e].name_offset;
                uint64_t const word = offset / 4 / 64;
                if ((parent != no_parent && parent >= entry_count) || offset % 4 != 0 || word >= bitmap.size()
                    || (bitmap[word].load(std::memory_order_relaxed) & (uint64_t(1) << (offset / 4 % 64))) == 0) {
                    failed = true;
                    return;
                }
            }
        }
    };
    run_workers(workers, check_entries);
    if (failed)
        return index_format_error();
    return {};
}

Result<GlobalIndex> index_from_map(std::shared_ptr<IndexMap const> map)
{
    auto const image = map->bytes();
    auto header = VUMO_TRY(parse_index_file(image));
    auto const& at = header.section_offsets;
    GlobalIndex index;
    index.names = IndexColumn<uint8_t>::mapped(map, at[0], header.names_len);
    index.entries = IndexColumn<EntryRecord>::mapped(map, at[1], header.entry_count);
    index.sizes = IndexColumn<uint32_t>::mapped(map, at[2], header.entry_count);
    index.mtimes = IndexColumn<uint32_t>::mapped(map, at[3], header.entry_count);
    index.large_size_entries = IndexColumn<uint32_t>::mapped(map, at[4], header.large_size_count);
    index.large_sizes = IndexColumn<uint64_t>::mapped(map, at[5], header.large_size_count);
    index.name_block_offsets = IndexColumn<uint32_t>::mapped(map, at[6], header.name_block_count);
    index.attributes = IndexColumn<uint8_t>::mapped(map, at[7], header.entry_count);
    index.summary_entries = IndexColumn<uint32_t>::mapped(map, at[8], header.summary_count);
    index.summary_values = IndexColumn<uint64_t>::mapped(map, at[9], header.summary_count * summary_value_count);
    VUMO_TRY(validate_index_sections(index.entries.as_slice(), index.names.as_slice(),
        index.name_block_offsets.as_slice(), header.name_record_count));
    if (!strictly_ascending_below(index.large_size_entries.as_slice(), header.entry_count)
        || !strictly_ascending_below(index.summary_entries.as_slice(), header.entry_count))
        return index_format_error();
    index.roots = std::move(header.roots);
    index.journal_cursors = std::move(header.journal_cursors);
    index.generation = header.generation;
    index.name_record_count = header.name_record_count;
    index.settings_fingerprint = header.settings_fingerprint;
    index.skip_build_dirs = header.skip_build_dirs;
    return index;
}

Result<void> write_index_file(GlobalIndex const& index, IndexFileWriter const& write)
{
    if (index.roots.size() > UINT32_MAX)
        return Error::from_kind(ErrorKind::InvalidInput, "too many index roots");
    BufferedWriter out(write);
    VUMO_TRY(out.put({ reinterpret_cast<uint8_t const*>(magic), sizeof magic }));
    VUMO_TRY(out.put_value<uint64_t>(index.generation));
    VUMO_TRY(out.put_value<uint32_t>((index.skip_build_dirs ? 1 : 0) + 2 * (index.settings_fingerprint & 0x7FFFFFFF)));
    VUMO_TRY(out.put_value<uint32_t>(static_cast<uint32_t>(index.roots.size())));
    for (auto const& root : index.roots) {
        std::string const text = to_valid_utf8(root);
        if (text.size() > UINT32_MAX)
            return Error::from_kind(ErrorKind::InvalidInput, "index root too long");
        VUMO_TRY(out.put_value<uint32_t>(static_cast<uint32_t>(text.size())));
        VUMO_TRY(out.put({ reinterpret_cast<uint8_t const*>(text.data()), text.size() }));
    }
    for (size_t i = 0; i < index.roots.size(); ++i) {
        auto const cursor = i < index.journal_cursors.size() ? index.journal_cursors[i] : std::nullopt;
        VUMO_TRY(out.put_value<uint8_t>(cursor ? 1 : 0));
        VUMO_TRY(out.put_value<uint64_t>(cursor ? cursor->journal : 0));
        VUMO_TRY(out.put_value<int64_t>(cursor ? cursor->usn : 0));
    }
    for (uint64_t count : { uint64_t(index.names.size()), uint64_t(index.entries.size()),
             uint64_t(index.large_size_entries.size()), index.name_record_count,
             uint64_t(index.name_block_offsets.size()), uint64_t(index.summary_entries.size()) })
        VUMO_TRY(out.put_value<uint64_t>(count));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.names));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.entries));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.sizes));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.mtimes));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.large_size_entries));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.large_sizes));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.name_block_offsets));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.attributes));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.summary_entries));
    VUMO_TRY(out.pad());
    VUMO_TRY(out.put_column(index.summary_values));
    return out.flush();
}

namespace {

struct SplitName {
    std::string_view folder; // with its trailing separator
    std::string_view stem;
    std::optional<std::string_view> extension;
};

SplitName split_name(std::string_view path)
{
    size_t const slash = path.find_last_of("\\/");
    SplitName split;
    split.folder = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
    std::string_view const name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t const dot = name.rfind('.');
    if (name == ".." || dot == std::string_view::npos || dot == 0) {
        split.stem = name;
    } else {
        split.stem = name.substr(0, dot);
        split.extension = name.substr(dot + 1);
    }
    return split;
}

} // namespace

std::string alternate_index_path(std::string_view path)
{
    auto const split = split_name(path);
    std::string out(split.folder);
    out += split.stem;
    out += ".alt";
    if (split.extension) {
        out += '.';
        out += *split.extension;
    }
    return to_valid_utf8(out);
}

std::string with_extension(std::string_view path, std::string_view extension)
{
    auto const split = split_name(path);
    std::string out(split.folder);
    out += split.stem;
    out += '.';
    out += extension;
    return out;
}

} // namespace vumo::core::index
