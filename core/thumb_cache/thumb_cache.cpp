#include "core/thumb_cache/thumb_cache.h"

#include "platform/data_folders.h"
#include "platform/log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace vumo::core {

namespace {

constexpr char const* log_target = "vumo_core::thumb_cache";

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view last_component(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    size_t const cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::optional<std::string_view> parent_of(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/'))
        path.remove_suffix(1);
    size_t const cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos)
        return std::nullopt;
    return path.substr(0, cut == 0 ? 1 : cut);
}

} // namespace

CacheFile const* SegmentFile::get_or_open()
{
    std::lock_guard lock(m_mutex);
    if (!m_file) {
        auto file = CacheFile::open(m_path, CacheFile::Mode::OpenExisting);
        if (!file)
            return nullptr;
        m_file = std::move(*file);
    }
    return &*m_file;
}

void insert_newer_entry(
    std::unordered_map<uint64_t, ThumbIndexEntry>& entries, uint64_t key_hash, ThumbIndexEntry entry)
{
    auto found = entries.find(key_hash);
    if (found == entries.end()) {
        entries.emplace(key_hash, entry);
        return;
    }
    auto const& old = found->second;
    if (std::pair(entry.segment, entry.offset) >= std::pair(old.segment, old.offset))
        found->second = entry;
}

ThumbCache::ThumbCache(std::string folder, uint64_t max_total)
    : m_folder(std::move(folder))
    , m_max_total(max_total)
    , m_max_segment(std::clamp<uint64_t>(max_total / 32, 1, 2'147'483'647))
{
}

ThumbCache::~ThumbCache() { join_background_work(); }

void ThumbCache::join_background_work()
{
    std::lock_guard lock(m_threads_mutex);
    if (m_old_layout_thread)
        m_old_layout_thread->join();
    if (m_trim_thread)
        m_trim_thread->join();
}

std::string ThumbCache::segment_path(uint32_t number) const
{
    return join_path(m_folder, thumb_segment_file_name(number));
}

void ThumbCache::ensure_open()
{
    std::call_once(m_opened, [&] { open(); });
}

bool ThumbCache::in_use()
{
    ensure_open();
    std::shared_lock lock(m_state_lock);
    return m_state.has_value();
}

std::optional<uint64_t> ThumbCache::dirty()
{
    ensure_open();
    std::shared_lock lock(m_state_lock);
    if (!m_state)
        return std::nullopt;
    return m_state->dirty;
}

void ThumbCache::open()
{
    if (auto created = create_folders(m_folder); !created) {
        VUMO_LOG_WARN(log_target, "thumbnail cache {}: {}", m_folder, created.error());
        return;
    }
    auto lock_file = CacheFile::open(join_path(m_folder, "thumbs.lock"), CacheFile::Mode::OpenOrCreate);
    if (!lock_file)
        return;
    auto const locked = lock_file->try_lock_exclusive();
    if (!locked || !*locked) {
        VUMO_LOG_INFO(log_target, "thumbnail cache in use by another Vumo: thumbnails stay in memory");
        return;
    }

    auto const listing = list_folder(m_folder);
    if (listing) {
        // Subfolders named by two hexadecimal digits are an older layout's; they go in the background.
        std::vector<std::string> old_folders;
        for (auto const& item : *listing) {
            if (item.is_folder && !item.is_link && item.name.size() == 2 && is_hex_digit(item.name[0])
                && is_hex_digit(item.name[1]))
                old_folders.push_back(join_path(m_folder, item.name));
        }
        if (!old_folders.empty()) {
            auto thread = Thread::spawn("thumb-cache-old", [old_folders = std::move(old_folders)](std::stop_token) {
                for (auto const& folder : old_folders)
                    static_cast<void>(remove_folder_tree(folder));
            });
            if (thread) {
                std::lock_guard lock(m_threads_mutex);
                m_old_layout_thread = std::move(*thread);
            } else {
                VUMO_LOG_ERROR(log_target, "cannot spawn thread: {}", thread.error());
            }
        }
    }
    static_cast<void>(delete_file(join_path(m_folder, "thumbs.index.tmp")));

    std::optional<ThumbIndex> index;
    if (auto bytes = read_whole_file(join_path(m_folder, "thumbs.index"), uint64_t { 1 } << 40))
        index = read_thumb_index(*bytes);

    std::vector<uint32_t> numbers;
    if (listing) {
        for (auto const& item : *listing) {
            if (item.is_folder)
                continue;
            if (auto number = parse_thumb_segment_file_name(item.name))
                numbers.push_back(*number);
        }
    }
    std::ranges::sort(numbers);
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());

    uint32_t largest = 0;
    bool any = false;
    if (index) {
        for (auto const& segment : index->segments) {
            largest = std::max(largest, segment.number);
            any = true;
        }
    }
    if (!numbers.empty()) {
        largest = std::max(largest, numbers.back());
        any = true;
    }
    uint32_t const next_number = !any ? 1 : largest == 0xFFFFFFFF ? largest : largest + 1;

    ThumbCacheState state { {}, {}, 0, std::move(*lock_file), next_number };
    uint64_t max_stamp = 0;
    std::vector<size_t> due_for_scan;
    for (uint32_t number : numbers) {
        std::string const path = segment_path(number);
        auto file = CacheFile::open(path, CacheFile::Mode::OpenExisting);
        if (!file)
            continue;
        auto const length = file->length();
        if (!length)
            continue;
        std::optional<ThumbIndexSegment> listed;
        if (index) {
            auto found = std::ranges::find(index->segments, number, &ThumbIndexSegment::number);
            if (found != index->segments.end() && found->used >= thumb_segment_header_size && found->used <= *length)
                listed = *found;
        }
        if (listed) {
            // Vouched for by the index: its handle closes until first use.
            state.segments.push_back({ std::make_shared<SegmentFile>(path), listed->used, listed->stamp, number });
            if (*length > listed->used)
                due_for_scan.push_back(state.segments.size() - 1);
        } else {
            uint8_t header[16];
            bool const valid
                = file->read_exact_at(0, header).has_value() && std::memcmp(header, thumb_segment_magic.data(), 8) == 0;
            if (!valid) {
                {
                    CacheFile closing = std::move(*file);
                }
                static_cast<void>(delete_file(path));
                continue;
            }
            uint64_t stamp = 0;
            for (int i = 7; i >= 0; --i)
                stamp = stamp << 8 | header[8 + i];
            state.segments.push_back(
                { std::make_shared<SegmentFile>(path, std::move(*file)), thumb_segment_header_size, stamp, number });
            if (*length > thumb_segment_header_size)
                due_for_scan.push_back(state.segments.size() - 1);
        }
        max_stamp = std::max(max_stamp, state.segments.back().stamp);
    }

    if (index) {
        for (auto const& entry : index->entries) {
            auto segment = std::ranges::find(state.segments, entry.segment, &ThumbSegment::number);
            if (segment == state.segments.end() || entry.offset < thumb_segment_header_size
                || uint64_t { entry.offset } + entry.length > segment->used)
                continue;
            insert_newer_entry(
                state.entries, entry.key_hash, ThumbIndexEntry(entry.stamp, entry.segment, entry.offset, entry.length));
            max_stamp = std::max(max_stamp, entry.stamp);
        }
    }

    for (size_t i : due_for_scan) {
        auto& segment = state.segments[i];
        CacheFile const* file = segment.file->get_or_open();
        if (!file)
            continue;
        auto const length = file->length();
        if (!length)
            continue;
        auto const scan = scan_thumb_segment_tail(
            [&](uint64_t offset, std::span<uint8_t> buffer) { return file->read_exact_at(offset, buffer).has_value(); },
            segment.used, *length);
        for (auto const& record : scan.records)
            insert_newer_entry(state.entries, record.key_hash,
                ThumbIndexEntry(max_stamp + 1, segment.number, record.offset, record.length));
        if (scan.valid_end < *length)
            static_cast<void>(file->truncate(scan.valid_end));
        segment.used = scan.valid_end;
        state.dirty += scan.records.size();
    }

    recompute_total(state);
    m_clock.store(max_stamp + 2);
    std::unique_lock lock(m_state_lock);
    m_state = std::move(state);
}

void ThumbCache::recompute_total(ThumbCacheState const& state)
{
    uint64_t total = 0;
    for (auto const& segment : state.segments)
        total += segment.used;
    m_total.store(total, std::memory_order_relaxed);
}

std::optional<Bytes> ThumbCache::get(MediaKey const& key)
{
    ensure_open();
    Bytes const key_bytes = thumb_cache_key(key);
    uint64_t const hash = fnv1a64(key_bytes);
    std::shared_ptr<SegmentFile> file;
    uint32_t offset = 0;
    uint32_t length = 0;
    {
        std::shared_lock lock(m_state_lock);
        if (!m_state || m_state->entries.empty())
            return std::nullopt;
        auto found = m_state->entries.find(hash);
        if (found == m_state->entries.end())
            return std::nullopt;
        found->second.stamp.store(take_stamp(), std::memory_order_relaxed);
        auto segment = std::ranges::find(m_state->segments, found->second.segment, &ThumbSegment::number);
        if (segment == m_state->segments.end())
            return std::nullopt;
        file = segment->file;
        offset = found->second.offset;
        length = found->second.length;
    }
    CacheFile const* open = file->get_or_open();
    if (!open)
        return std::nullopt;
    Bytes record(length, 0);
    if (!open->read_exact_at(offset, record))
        return std::nullopt;
    if (!is_valid_thumb_record(record))
        return std::nullopt;
    auto const stored_key = thumb_record_key(record);
    if (!std::ranges::equal(stored_key, key_bytes))
        return std::nullopt;
    auto const data = thumb_record_data(record);
    return Bytes(data.begin(), data.end());
}

Result<void> ThumbCache::create_segment(ThumbCacheState& state)
{
    uint32_t const number = state.next_number;
    std::string const path = segment_path(number);
    auto file = CacheFile::open(path, CacheFile::Mode::CreateNew);
    if (!file)
        return file.error();
    uint64_t const stamp = take_stamp();
    Bytes header(thumb_segment_magic.begin(), thumb_segment_magic.end());
    for (int i = 0; i < 8; ++i)
        header.push_back(static_cast<uint8_t>(stamp >> (8 * i)));
    if (auto written = file->write_all_at(0, header); !written) {
        {
            CacheFile closing = std::move(*file);
        }
        static_cast<void>(delete_file(path));
        return written.error();
    }
    if (number != 0xFFFFFFFF)
        state.next_number = number + 1;
    state.segments.push_back(
        { std::make_shared<SegmentFile>(path, std::move(*file)), thumb_segment_header_size, stamp, number });
    return {};
}

Result<void> ThumbCache::append_record(
    ThumbCacheState& state, uint64_t key_hash, std::span<uint8_t const> record, uint64_t stamp)
{
    uint64_t const length = record.size();
    if (state.segments.empty()
        || (state.segments.back().used > thumb_segment_header_size
            && state.segments.back().used + length > m_max_segment)) {
        if (auto created = create_segment(state); !created)
            return created;
    }
    auto& segment = state.segments.back();
    if (segment.used > 0xFFFFFFFFull || length > 0xFFFFFFFFull)
        return Error::from_kind(ErrorKind::InvalidInput, "record offset out of range");
    CacheFile const* file = segment.file->get_or_open();
    if (!file)
        return Error::from_kind(ErrorKind::Other, "segment file can't be opened");
    if (auto written = file->write_all_at(segment.used, record); !written)
        return written;
    uint32_t const offset = static_cast<uint32_t>(segment.used);
    segment.used += length;
    state.entries.insert_or_assign(
        key_hash, ThumbIndexEntry(stamp, segment.number, offset, static_cast<uint32_t>(length)));
    return {};
}

Bytes ThumbCache::index_image(ThumbCacheState const& state) const
{
    std::vector<ThumbIndexSegment> segments;
    segments.reserve(state.segments.size());
    for (auto const& segment : state.segments)
        segments.push_back({ segment.number, segment.used, segment.stamp });
    std::vector<ThumbIndexRecord> entries;
    entries.reserve(state.entries.size());
    for (auto const& [hash, entry] : state.entries)
        entries.push_back({ hash, entry.segment, entry.offset, entry.length, entry.stamp.load() });
    return write_thumb_index(segments, entries);
}

void ThumbCache::save_index(Bytes const& image)
{
    std::lock_guard lock(m_save_mutex);
    std::string const temporary = join_path(m_folder, "thumbs.index.tmp");
    auto saved = [&]() -> Result<void> {
        auto file = CacheFile::open(temporary, CacheFile::Mode::CreateOrTruncate);
        if (!file)
            return file.error();
        if (auto written = file->write_all_at(0, image); !written)
            return written;
        {
            CacheFile closing = std::move(*file);
        }
        return rename_over(temporary, join_path(m_folder, "thumbs.index"));
    }();
    if (!saved) {
        VUMO_LOG_DEBUG(log_target, "thumbnail cache index: {}", saved.error());
        static_cast<void>(delete_file(temporary));
    }
}

Result<void> ThumbCache::put(MediaKey const& key, std::span<uint8_t const> data)
{
    ensure_open();
    Bytes const key_bytes = thumb_cache_key(key);
    auto failed = [](Error error) -> Result<void> {
        VUMO_LOG_DEBUG(log_target, "thumbnail cache write: {}", error);
        return error;
    };
    if (key_bytes.size() + data.size() + 12 > thumb_record_max_body || key_bytes.size() > 0xFFFFFFFFull)
        return failed(Error::from_kind(ErrorKind::InvalidInput, "too big"));
    Bytes const record = encode_thumb_record(key_bytes, data);
    uint64_t const hash = fnv1a64(key_bytes);

    std::optional<Bytes> image;
    bool over_budget = false;
    {
        std::unique_lock lock(m_state_lock);
        if (!m_state)
            return failed(Error::from_kind(ErrorKind::Other, "cache folder not in use"));
        if (auto appended = append_record(*m_state, hash, record, take_stamp()); !appended)
            return failed(appended.error());
        if (++m_state->dirty >= save_every) {
            m_state->dirty = 0;
            image = index_image(*m_state);
        }
        recompute_total(*m_state);
        over_budget = m_max_total < m_total.load(std::memory_order_relaxed);
    }
    if (image)
        save_index(*image);
    if (over_budget)
        start_trim();
    return {};
}

void ThumbCache::start_trim()
{
    if (m_trimming.exchange(true))
        return;
    std::lock_guard lock(m_threads_mutex);
    // The previous pass has cleared the flag, so its thread has finished its work.
    if (m_trim_thread)
        m_trim_thread->join();
    auto thread = Thread::spawn("thumb-cache-trim", [this](std::stop_token) { trim(); });
    if (!thread) {
        m_trim_thread.reset();
        VUMO_LOG_ERROR(log_target, "cannot spawn thread: {}", thread.error());
        return;
    }
    m_trim_thread = std::move(*thread);
}

void ThumbCache::trim()
{
    ensure_open();

    // Folders left beside the cache folder by an earlier way of clearing it.
    std::string_view const name = last_component(m_folder);
    if (auto const parent = parent_of(m_folder); parent && !name.empty()) {
        std::string const prefix = std::string(name) + ".old-";
        if (auto items = list_folder(*parent)) {
            for (auto const& item : *items) {
                if (item.name.starts_with(prefix))
                    static_cast<void>(remove_folder_tree(join_path(*parent, item.name)));
            }
        }
    }

    uint64_t const target = m_max_total > m_max_segment ? m_max_total - m_max_segment : 0;
    uint64_t const generation = m_generation.load();
    bool evicted = false;
    for (int step = 0; step < max_eviction_steps; ++step) {
        struct Candidate {
            uint64_t hash;
            uint32_t offset;
            uint32_t length;
            uint64_t stamp;
        };
        std::vector<Candidate> chosen;
        std::shared_ptr<SegmentFile> oldest_file;
        uint32_t oldest_number = 0;
        {
            std::shared_lock lock(m_state_lock);
            if (!m_state || m_state->segments.empty())
                break;
            uint64_t used = 0;
            for (auto const& segment : m_state->segments)
                used += segment.used;
            if (used <= target || m_state->segments.size() == 1)
                break;
            auto const& oldest = m_state->segments[0];
            uint64_t const threshold = m_state->segments[1].stamp;
            std::vector<Candidate> candidates;
            for (auto const& [hash, entry] : m_state->entries) {
                uint64_t const stamp = entry.stamp.load(std::memory_order_relaxed);
                if (entry.segment == oldest.number && stamp >= threshold)
                    candidates.push_back({ hash, entry.offset, entry.length, stamp });
            }
            std::ranges::sort(candidates, std::greater<> {}, &Candidate::stamp);
            uint64_t budget = m_max_segment / 2;
            for (auto const& candidate : candidates) {
                if (candidate.length <= budget) {
                    chosen.push_back(candidate);
                    budget -= candidate.length;
                }
            }
            oldest_file = oldest.file;
            oldest_number = oldest.number;
        }

        struct Rescued {
            Candidate candidate;
            Bytes record;
        };
        std::vector<Rescued> rescued;
        if (CacheFile const* file = chosen.empty() ? nullptr : oldest_file->get_or_open()) {
            for (auto const& candidate : chosen) {
                Bytes record(candidate.length, 0);
                if (file->read_exact_at(candidate.offset, record) && is_valid_thumb_record(record))
                    rescued.push_back({ candidate, std::move(record) });
            }
        }

        {
            std::unique_lock lock(m_state_lock);
            if (!m_state || m_generation.load() != generation)
                break;
            for (auto const& item : rescued) {
                auto found = m_state->entries.find(item.candidate.hash);
                if (found == m_state->entries.end() || found->second.segment != oldest_number
                    || found->second.offset != item.candidate.offset)
                    continue;
                if (!append_record(*m_state, item.candidate.hash, item.record, item.candidate.stamp))
                    break;
            }
            std::erase_if(m_state->entries, [&](auto const& entry) { return entry.second.segment == oldest_number; });
            std::erase_if(m_state->segments, [&](auto const& segment) { return segment.number == oldest_number; });
            ++m_state->dirty;
            recompute_total(*m_state);
        }
        oldest_file.reset();
        evicted = true;
        if (auto deleted = delete_file(segment_path(oldest_number)); !deleted)
            VUMO_LOG_DEBUG(log_target, "thumbnail cache segment {}: {}", oldest_number, deleted.error());
    }

    if (evicted) {
        std::optional<Bytes> image;
        {
            std::unique_lock lock(m_state_lock);
            if (m_state && m_state->dirty != 0) {
                m_state->dirty = 0;
                image = index_image(*m_state);
            }
        }
        if (image)
            save_index(*image);
    }
    m_trimming.store(false);
}

Result<void> ThumbCache::clear()
{
    ensure_open();
    m_generation.fetch_add(1);
    std::vector<uint32_t> numbers;
    {
        std::unique_lock lock(m_state_lock);
        if (!m_state)
            return {};
        m_state->entries.clear();
        m_state->dirty = 0;
        for (auto const& segment : m_state->segments)
            numbers.push_back(segment.number);
        m_state->segments.clear();
        m_total.store(0, std::memory_order_relaxed);
    }
    std::optional<Error> first;
    auto note = [&](Result<void> const& deleted) {
        if (!deleted && deleted.error().kind() != ErrorKind::NotFound && !first)
            first = deleted.error();
    };
    note(delete_file(join_path(m_folder, "thumbs.index")));
    for (uint32_t number : numbers)
        note(delete_file(segment_path(number)));
    if (first)
        return *first;
    return {};
}

} // namespace vumo::core
