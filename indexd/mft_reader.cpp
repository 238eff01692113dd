#include "indexd/mft_reader.h"

#include "platform/thread.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace vumo::indexd {

namespace {

constexpr size_t page_bytes = 4096;

template<class T> T load(std::span<uint8_t const> bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The first run whose end lies beyond `vcn`, or runs.size().
size_t run_covering(std::span<DataRun const> runs, uint64_t vcn)
{
    auto const it = std::partition_point(
        runs.begin(), runs.end(), [&](DataRun const& run) { return run.start_vcn + run.clusters <= vcn; });
    return static_cast<size_t>(it - runs.begin());
}

struct AlignedFree {
    void operator()(uint8_t* data) const { ::operator delete[](data, std::align_val_t(page_bytes)); }
};

// A page-aligned, zero-filled chunk buffer, so that reads of a raw device can go straight into it.
struct ChunkBuffer {
    std::unique_ptr<uint8_t[], AlignedFree> data;
    size_t size = 0;

    static std::optional<ChunkBuffer> allocate(uint64_t bytes)
    {
        uint64_t const pages = std::max<uint64_t>(1, (bytes + page_bytes - 1) / page_bytes);
        size_t const size = static_cast<size_t>(pages * page_bytes);
        auto* const data = static_cast<uint8_t*>(::operator new[](size, std::align_val_t(page_bytes), std::nothrow));
        if (!data)
            return std::nullopt;
        std::memset(data, 0, size);
        return ChunkBuffer { std::unique_ptr<uint8_t[], AlignedFree>(data), size };
    }
    std::span<uint8_t> bytes() const { return { data.get(), size }; }
};

// A queue between the two threads that either side can close; a closed queue takes nothing and
// gives nothing, even what is still in it, so that closing it is the stop signal.
template<class T> class ClosableQueue {
public:
    bool push(T item)
    {
        {
            std::lock_guard lock(m_lock);
            if (m_closed)
                return false;
            m_items.push_back(std::move(item));
        }
        m_ready.notify_one();
        return true;
    }
    std::optional<T> pop()
    {
        std::unique_lock lock(m_lock);
        m_ready.wait(lock, [&] { return m_closed || !m_items.empty(); });
        if (m_closed)
            return std::nullopt;
        T item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }
    void close()
    {
        std::deque<T> dropped;
        {
            std::lock_guard lock(m_lock);
            m_closed = true;
            dropped.swap(m_items);
        }
        m_ready.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<T> m_items;
    bool m_closed = false;
};

struct ChunkMessage {
    uint64_t index = 0;
    std::optional<ChunkBuffer> buffer; // none: the chunk could not be read
};

struct ReadJob {
    std::vector<uint64_t> order;
    ChunkPlan plan;
    uint64_t record_count = 0;
    uint64_t bytes_per_record = 0;
    uint64_t bytes_per_cluster = 0;
    std::span<DataRun const> runs;
    VolumeReader const* volume = nullptr;
    ClosableQueue<ChunkBuffer>* free_queue = nullptr;
    ClosableQueue<ChunkMessage>* filled_queue = nullptr;
};

uint64_t chunk_valid_bytes(ChunkPlan const& plan, uint64_t record_count, uint64_t bytes_per_record, uint64_t index)
{
    uint64_t const first = index * plan.records_per_chunk;
    return std::min(plan.records_per_chunk, record_count - first) * bytes_per_record;
}

void read_mft_chunks(ReadJob const& job)
{
    for (uint64_t const index : job.order) {
        auto buffer = job.free_queue->pop();
        if (!buffer)
            return;
        uint64_t const length = std::min<uint64_t>(
            chunk_valid_bytes(job.plan, job.record_count, job.bytes_per_record, index), buffer->size);
        uint64_t const offset = index * job.plan.records_per_chunk * job.bytes_per_record;
        bool const read = read_through_runs(
            *job.volume, job.bytes_per_cluster, job.runs, offset, buffer->bytes().first(static_cast<size_t>(length)));
        if (!read) {
            job.filled_queue->push({ index, std::nullopt });
            return;
        }
        if (!job.filled_queue->push({ index, std::move(buffer) }))
            return;
    }
}

// Runs taken from one record that describes the table: its unnamed, non-resident data
// attributes. False when their mapping pairs are bad.
bool collect_data_runs(std::span<uint8_t const> record, std::vector<DataRun>& runs, std::optional<uint64_t>& size)
{
    for (RecordAttribute const& attribute : record_attributes(record)) {
        if (attribute.type != attribute_data || attribute.resident() || !attribute.unnamed())
            continue;
        if (load<uint64_t>(attribute.bytes, 16) == 0) {
            if (attribute.bytes.size() >= 56)
                size = load<uint64_t>(attribute.bytes, 48);
            else
                size.reset();
        }
        auto decoded = decode_data_runs(attribute.bytes);
        if (!decoded)
            return false;
        runs.insert(runs.end(), decoded->begin(), decoded->end());
    }
    return true;
}

void sort_runs(std::vector<DataRun>& runs)
{
    std::stable_sort(
        runs.begin(), runs.end(), [](DataRun const& a, DataRun const& b) { return a.start_vcn < b.start_vcn; });
}

} // namespace

bool read_through_runs(VolumeReader const& volume, uint64_t bytes_per_cluster, std::span<DataRun const> runs,
    uint64_t logical_offset, std::span<uint8_t> buffer)
{
    if (bytes_per_cluster == 0)
        return buffer.empty();
    uint64_t done = 0;
    while (done < buffer.size()) {
        uint64_t const p = logical_offset + done;
        if (p < logical_offset)
            return false;
        uint64_t const vcn = p / bytes_per_cluster;
        size_t const at = run_covering(runs, vcn);
        if (at == runs.size() || runs[at].start_vcn > vcn)
            return false;
        DataRun const& run = runs[at];
        unsigned __int128 const run_end = (unsigned __int128)bytes_per_cluster * (run.start_vcn + run.clusters);
        uint64_t const piece = static_cast<uint64_t>(std::min<unsigned __int128>(buffer.size() - done, run_end - p));
        auto const target = buffer.subspan(static_cast<size_t>(done), static_cast<size_t>(piece));
        if (!run.allocated) {
            std::memset(target.data(), 0, target.size());
        } else {
            // (lcn - start_vcn) may be negative; the sum with p is not, and wraps back into range.
            uint64_t const offset = p + (run.lcn - run.start_vcn) * bytes_per_cluster;
            if (!volume.read_at(offset, target))
                return false;
        }
        done += piece;
    }
    return true;
}

std::optional<MftExtent> locate_mft_runs(VolumeReader const& volume, VolumeGeometry const& geometry)
{
    uint64_t const record_bytes = geometry.bytes_per_record;
    if (record_bytes == 0 || geometry.bytes_per_sector == 0 || geometry.bytes_per_cluster == 0
        || record_bytes % geometry.bytes_per_sector != 0 || record_bytes > (uint64_t(1) << 30))
        return std::nullopt;
    uint64_t record_offset = 0;
    if (__builtin_mul_overflow(geometry.mft_start_lcn, geometry.bytes_per_cluster, &record_offset))
        return std::nullopt;
    std::vector<uint8_t> record(static_cast<size_t>(record_bytes));
    if (!volume.read_at(record_offset, record) || !apply_fixups(record, geometry.bytes_per_sector))
        return std::nullopt;

    std::vector<DataRun> runs;
    std::optional<uint64_t> size;
    // The last attribute list wins. A resident one is its value (none when the value does not fit
    // its attribute); a non-resident one is read from its runs below.
    std::optional<RecordAttribute> list;
    if (!collect_data_runs(record, runs, size))
        return std::nullopt;
    for (RecordAttribute const& attribute : record_attributes(record)) {
        if (attribute.type == attribute_list)
            list = attribute;
    }
    sort_runs(runs);

    if (list) {
        std::vector<uint8_t> entries;
        if (list->resident()) {
            auto const value = list->resident_value();
            if (!value)
                return std::nullopt;
            entries.assign(value->begin(), value->end());
        } else {
            auto const list_runs = decode_data_runs(list->bytes);
            if (!list_runs || list->bytes.size() < 56)
                return std::nullopt;
            uint64_t const list_size = load<uint64_t>(list->bytes, 48);
            uint64_t const sector = geometry.bytes_per_sector;
            // An attribute list of a table record stays small; a huge size is damage.
            if (list_size > (uint64_t(1) << 28))
                return std::nullopt;
            entries.assign(static_cast<size_t>((list_size + sector - 1) / sector * sector), 0);
            if (!read_through_runs(volume, geometry.bytes_per_cluster, *list_runs, 0, entries))
                return std::nullopt;
            entries.resize(static_cast<size_t>(list_size));
        }
        std::span<uint8_t const> const all = entries;
        size_t offset = 0;
        while (all.size() - offset >= 6) {
            size_t const length = load<uint16_t>(all, offset + 4);
            if (length < 26)
                break;
            bool const named = offset + 6 < all.size() && all[offset + 6] != 0;
            if (load<uint32_t>(all, offset) == attribute_data && !named && offset + 24 <= all.size()) {
                uint64_t const number = load<uint64_t>(all, offset + 16) & ((uint64_t(1) << 48) - 1);
                // Record 0's own first extent is listed too; it has been read already.
                if (number != 0) {
                    uint64_t table_offset = 0;
                    if (__builtin_mul_overflow(number, record_bytes, &table_offset))
                        return std::nullopt;
                    if (!read_through_runs(volume, geometry.bytes_per_cluster, runs, table_offset, record)
                        || !apply_fixups(record, geometry.bytes_per_sector))
                        return std::nullopt;
                    if (!collect_data_runs(record, runs, size))
                        return std::nullopt;
                    sort_runs(runs);
                    // An extent named by two extension records is used once.
                    runs.erase(std::unique(runs.begin(), runs.end(),
                                   [](DataRun const& a, DataRun const& b) { return a.start_vcn == b.start_vcn; }),
                        runs.end());
                }
            }
            if (length > all.size() - offset)
                break;
            offset += length;
        }
    }

    if (!size)
        return std::nullopt;
    return MftExtent { std::move(runs), std::min(*size, geometry.mft_valid_length) / record_bytes };
}

ChunkPlan plan_chunks(uint64_t record_count, uint64_t bytes_per_record, uint64_t chunk_size)
{
    ChunkPlan plan;
    plan.records_per_chunk = std::min(chunk_size / bytes_per_record, std::max<uint64_t>(record_count, 1));
    if (plan.records_per_chunk == 0)
        plan.records_per_chunk = 1;
    plan.chunk_bytes = plan.records_per_chunk * bytes_per_record;
    plan.buffer_count = plan.chunk_bytes <= 0x600000 ? std::min<uint64_t>(0xC00000 / plan.chunk_bytes, 16) : 2;
    plan.chunk_count = (record_count + plan.records_per_chunk - 1) / plan.records_per_chunk;
    return plan;
}

std::vector<std::optional<uint64_t>> chunk_positions(
    ChunkPlan const& plan, std::span<DataRun const> runs, uint64_t bytes_per_cluster)
{
    std::vector<std::optional<uint64_t>> positions(static_cast<size_t>(plan.chunk_count));
    for (uint64_t i = 0; i < plan.chunk_count; ++i) {
        uint64_t const start = i * plan.chunk_bytes;
        uint64_t const vcn = start / bytes_per_cluster;
        size_t const at = run_covering(runs, vcn);
        if (at < runs.size() && runs[at].allocated && runs[at].start_vcn <= vcn)
            positions[i] = (runs[at].lcn - runs[at].start_vcn) * bytes_per_cluster + start;
    }
    return positions;
}

std::vector<uint64_t> elevator_order(std::span<std::optional<uint64_t> const> positions, uint64_t window)
{
    size_t const count = positions.size();
    window = std::max<uint64_t>(window, 1);
    std::vector<uint64_t> order;
    order.reserve(count);
    std::vector<bool> chosen(count, false);
    // A chunk without a position sorts after every real position.
    using Key = std::pair<bool, uint64_t>;
    auto const key = [&](size_t i) { return Key { !positions[i], positions[i].value_or(0) }; };
    size_t first = 0;
    Key last { false, 0 };
    while (order.size() < count) {
        while (chosen[first])
            ++first;
        size_t const end = static_cast<size_t>(std::min<uint64_t>(count, first + window));
        std::optional<size_t> ahead;
        std::optional<size_t> lowest;
        for (size_t i = first; i < end; ++i) {
            if (chosen[i])
                continue;
            if (key(i) >= last && (!ahead || key(i) < key(*ahead)))
                ahead = i;
            if (!lowest || key(i) < key(*lowest))
                lowest = i;
        }
        size_t const pick = ahead ? *ahead : *lowest;
        chosen[pick] = true;
        order.push_back(pick);
        last = key(pick);
    }
    return order;
}

std::optional<MftListing> parse_mft(
    VolumeReader const& volume, VolumeGeometry const& geometry, uint64_t chunk_size, StopProbe const& should_stop)
{
    auto extent = locate_mft_runs(volume, geometry);
    if (!extent)
        return std::nullopt;
    uint64_t const record_count = extent->record_count;
    uint64_t const record_bytes = geometry.bytes_per_record;

    MftListing listing;
    // A damaged size can claim far more records than the volume holds (its chunks then fail to
    // read); the reservation stays modest and the table grows by appending past it.
    listing.records.reserve(static_cast<size_t>(std::min<uint64_t>(record_count, uint64_t(1) << 22)));
    ChunkPlan const plan = plan_chunks(record_count, record_bytes, chunk_size);
    auto const positions = chunk_positions(plan, extent->runs, geometry.bytes_per_cluster);

    ClosableQueue<ChunkBuffer> free_queue;
    ClosableQueue<ChunkMessage> filled_queue;
    for (uint64_t i = 0; i < plan.buffer_count; ++i) {
        auto buffer = ChunkBuffer::allocate(plan.chunk_bytes);
        if (!buffer)
            return std::nullopt;
        free_queue.push(std::move(*buffer));
    }
    ReadJob const job { elevator_order(positions, plan.buffer_count), plan, record_count, record_bytes,
        geometry.bytes_per_cluster, extent->runs, &volume, &free_queue, &filled_queue };
    auto reader = Thread::spawn(std::string(), [&job](std::stop_token) { read_mft_chunks(job); });
    if (!reader)
        return std::nullopt;
    // Closing both queues is what stops the reader; joining it before returning keeps the job,
    // the runs and the volume alive for as long as it reads.
    auto const finish = [&] {
        free_queue.close();
        filled_queue.close();
        reader->join();
    };

    RecordSink sink { listing, geometry.bytes_per_sector, record_count };
    std::map<uint64_t, ChunkBuffer> held;
    for (uint64_t k = 0; k < plan.chunk_count; ++k) {
        if (should_stop && should_stop()) {
            finish();
            return std::nullopt;
        }
        std::optional<ChunkBuffer> buffer;
        if (auto const it = held.find(k); it != held.end()) {
            buffer = std::move(it->second);
            held.erase(it);
        }
        while (!buffer) {
            auto message = filled_queue.pop();
            if (!message || !message->buffer) {
                finish();
                return std::nullopt;
            }
            if (message->index == k)
                buffer = std::move(message->buffer);
            else
                held.emplace(message->index, std::move(*message->buffer));
        }
        uint64_t const valid = std::min<uint64_t>(chunk_valid_bytes(plan, record_count, record_bytes, k), buffer->size);
        uint64_t const whole = valid / record_bytes;
        for (uint64_t j = 0; j < whole; ++j) {
            uint64_t const number = k * plan.records_per_chunk + j;
            if (number >= (uint64_t(1) << 32)) {
                finish();
                return std::nullopt;
            }
            parse_mft_record(sink, number,
                buffer->bytes().subspan(static_cast<size_t>(j * record_bytes), static_cast<size_t>(record_bytes)));
        }
        free_queue.push(std::move(*buffer));
    }
    finish();
    return listing;
}

} // namespace vumo::indexd
