// Reading a master file table: parsing 200,000 records from memory through the read pipeline
// (chunks of 4 MiB and of 1 MiB), and walking the parsed tables as a client's listing does.
// The records are small files in folders of 1,000, each with its standard information, one name
// and resident data, the way most records of a real volume look.

#include "indexd/listing.h"
#include "indexd/tests/mft_fixture.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace vumo::indexd;
using namespace vumo::indexd::testing;

constexpr uint64_t record_count = 200000;
constexpr uint64_t cluster = 4096;
constexpr uint64_t record_size = 1024;
constexpr uint64_t table_start = 16; // cluster of the table's first byte

struct SyntheticVolume {
    MemoryVolume volume { (table_start + record_count * record_size / cluster + 16) * cluster };
    VolumeGeometry geometry { cluster, record_size, 512, table_start, record_count* record_size };

    SyntheticVolume()
    {
        uint64_t const clusters = record_count * record_size / cluster;
        volume.put(table_start * cluster,
            RecordBuilder()
                .raw(non_resident_attribute(attribute_data, 0, record_count * record_size,
                    mapping_pairs({ { clusters, int64_t(table_start) } })))
                .build());
        volume.put(table_start * cluster + 5 * record_size, RecordBuilder(0x3).build());
        uint32_t folder = 5;
        for (uint64_t n = 24; n < record_count; ++n) {
            bool const is_folder = n % 1000 == 24;
            std::u16string name = is_folder ? u"folder-" : u"file-";
            for (char c : std::to_string(n))
                name += char16_t(c);
            if (!is_folder)
                name += u".txt";
            auto const record = RecordBuilder(is_folder ? 0x3 : 0x1)
                                    .resident(attribute_standard_information,
                                        standard_information(file_time_of_1970 + n * 10'000'000, 0x20))
                                    .resident(attribute_file_name, file_name(is_folder ? 5 : folder, name))
                                    .resident(attribute_data, std::vector<uint8_t>(n % 200, 'x'))
                                    .build();
            volume.put(table_start * cluster + n * record_size, record);
            if (is_folder)
                folder = static_cast<uint32_t>(n);
        }
    }
};

SyntheticVolume& synthetic()
{
    static SyntheticVolume volume;
    return volume;
}

void BM_ParseTable(benchmark::State& state)
{
    auto& source = synthetic();
    for (auto _ : state) {
        auto listing = parse_mft(source.volume, source.geometry, uint64_t(state.range(0)), [] { return false; });
        if (!listing || listing->names.size() < record_count - 100)
            state.SkipWithError("the table was not read");
        benchmark::DoNotOptimize(listing);
    }
    state.SetItemsProcessed(int64_t(state.iterations() * record_count));
}
BENCHMARK(BM_ParseTable)->Arg(0x400000)->Arg(0x100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WalkForAClient(benchmark::State& state)
{
    auto& source = synthetic();
    auto const parsed = parse_mft(source.volume, source.geometry, 0x400000, [] { return false; });
    for (auto _ : state) {
        MftListing listing = *parsed;
        uint64_t items = 0;
        walk_volume_listing(listing, "C:\\", {}, [&](Listed&&) {
            ++items;
            return true;
        });
        if (items < record_count - 100)
            state.SkipWithError("the walk missed items");
    }
    state.SetItemsProcessed(int64_t(state.iterations() * record_count));
}
BENCHMARK(BM_WalkForAClient)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
