#pragma once

// What the recycle bins occupy. A usage table maps the path of each recycled item to what is
// known of it and keeps the running total of the bytes that count; the process-wide registry
// holds one usage record per bin root, in which the fast recycle notes what it put there.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vumo::fileops {

// Entries of these kinds count towards a table's total.
constexpr uint64_t bin_entry_counted_kind_1 = 1;
// Also the kind of the entries the fast recycle makes.
constexpr uint64_t bin_entry_fast_recycle = 2;

struct BinUsageEntry {
    uint64_t kind = 0;
    uint64_t size = 0; // bytes
    uint64_t tag = 0;
};

struct BinUsageTable {
    std::unordered_map<std::string, BinUsageEntry> entries; // by the recycled item's path
    uint64_t total = 0; // sum of the sizes of entries of kinds 1 and 2
};

// Inserts or replaces the entry of `path` and returns the new total, which neither wraps below 0
// nor past the largest number.
uint64_t insert_bin_usage_entry(BinUsageTable& table, std::string path, BinUsageEntry entry);

// One bin's usage record: entries by file name, each with its kind and the two numbers the fast
// recycle stored.
struct BinUsageRecord {
    struct Entry {
        uint64_t kind = 0;
        uint64_t first = 0;
        uint64_t second = 0;
    };
    std::mutex lock;
    std::unordered_map<std::string, Entry> entries;
};

// The records of every bin root the process knows, behind one lock.
class BinUsageRecords {
public:
    static BinUsageRecords& instance();

    // The record of `bin_root`, made empty on first use.
    std::shared_ptr<BinUsageRecord> record(std::string const& bin_root);
    std::shared_ptr<BinUsageRecord> find(std::string const& bin_root) const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<std::string, std::shared_ptr<BinUsageRecord>> m_records;
};

struct RecordedBinEntry {
    std::string file_name;
    uint64_t first = 0;
    uint64_t second = 0;
};

// The entries the fast recycle recorded for a bin, in no particular order (callers sort them).
// The registry's lock is let go before the record's own is taken: never both at once.
std::vector<RecordedBinEntry> recorded_bin_entries(std::string const& bin_root);
std::vector<RecordedBinEntry> recorded_bin_entries(BinUsageRecords const& records, std::string const& bin_root);

} // namespace vumo::fileops
