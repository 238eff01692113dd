// A recycle bin usage cache file as a crash, another program or a full disk may have left it. A
// file that reads gives a table that writes back to a file reading the same.

#include "fileops/bin_usage.h"
#include "fuzz/targets/fuzz_check.h"

#include <algorithm>

using namespace vumo;
using namespace vumo::fileops;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string_view const folder = "C:\\$Recycle.Bin\\S-1-5-21-1";
    auto const entries = read_bin_usage_cache({ data, size }, folder);
    if (!entries)
        return 0;
    BinUsageTable table;
    for (auto const& [name, entry] : *entries) {
        VUMO_FUZZ_CHECK(entry.generation == 0);
        insert_bin_usage_entry(table, name, entry);
    }
    std::string const written = bin_usage_cache_bytes(folder, table);
    auto const again
        = read_bin_usage_cache({ reinterpret_cast<uint8_t const*>(written.data()), written.size() }, folder);
    VUMO_FUZZ_CHECK(again && again->size() == table.entries.size());
    BinUsageTable second;
    for (auto const& [name, entry] : *again) {
        VUMO_FUZZ_CHECK(table.entries.contains(name) && table.entries.at(name) == entry);
        insert_bin_usage_entry(second, name, entry);
    }
    // Saturated sums come out the same in any order, as long as nothing was replaced on the way.
    if (entries->size() == table.entries.size())
        VUMO_FUZZ_CHECK(second.total == table.total);
    return 0;
}
