#include "fileops/bin_usage.h"

#include <limits>

namespace vumo::fileops {

namespace {

bool counts(BinUsageEntry const& entry)
{
    return entry.kind == bin_entry_counted_kind_1 || entry.kind == bin_entry_fast_recycle;
}

} // namespace

uint64_t insert_bin_usage_entry(BinUsageTable& table, std::string path, BinUsageEntry entry)
{
    uint64_t total = table.total;
    auto const found = table.entries.find(path);
    if (found != table.entries.end()) {
        if (counts(found->second))
            total = total > found->second.size ? total - found->second.size : 0;
        found->second = entry; // the stored path text stays
    } else {
        table.entries.emplace(std::move(path), entry);
    }
    if (counts(entry)) {
        uint64_t constexpr most = std::numeric_limits<uint64_t>::max();
        total = entry.size > most - total ? most : total + entry.size;
    }
    table.total = total;
    return total;
}

BinUsageRecords& BinUsageRecords::instance()
{
    static BinUsageRecords records;
    return records;
}

std::shared_ptr<BinUsageRecord> BinUsageRecords::record(std::string const& bin_root)
{
    std::lock_guard guard(m_lock);
    auto& slot = m_records[bin_root];
    if (!slot)
        slot = std::make_shared<BinUsageRecord>();
    return slot;
}

std::shared_ptr<BinUsageRecord> BinUsageRecords::find(std::string const& bin_root) const
{
    std::lock_guard guard(m_lock);
    auto const found = m_records.find(bin_root);
    return found == m_records.end() ? nullptr : found->second;
}

std::vector<RecordedBinEntry> recorded_bin_entries(BinUsageRecords const& records, std::string const& bin_root)
{
    auto const record = records.find(bin_root); // the registry's lock is gone again here
    std::vector<RecordedBinEntry> out;
    if (!record)
        return out;
    std::lock_guard guard(record->lock);
    for (auto const& [name, entry] : record->entries)
        if (entry.kind == bin_entry_fast_recycle)
            out.push_back({ name, entry.first, entry.second });
    return out;
}

std::vector<RecordedBinEntry> recorded_bin_entries(std::string const& bin_root)
{
    return recorded_bin_entries(BinUsageRecords::instance(), bin_root);
}

} // namespace vumo::fileops
