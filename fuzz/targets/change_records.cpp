// A folder watch's completed read, as the system leaves it: chains of change records in the plain
// and the extended layout with any offsets, lengths and actions. Every path comes from inside the
// buffer and names an item below the watched folder.

#include "core/watch/change_records.h"
#include "fuzz/targets/fuzz_check.h"

using namespace vumo;
using namespace vumo::core;

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    fuzz::InputBytes input(data, size);
    uint8_t const choice = input.take_u8();
    auto bytes = std::as_bytes(input.rest());
    std::string_view const folder = choice & 1 ? "\\\\?\\UNC\\server\\share\\folder" : "C:\\watched";

    for (auto const& path : parse_plain_records(folder, bytes))
        VUMO_FUZZ_CHECK(path.starts_with(folder));
    if (auto changes = parse_extended_records(folder, bytes)) {
        for (auto const& change : *changes) {
            VUMO_FUZZ_CHECK(change.path.starts_with(folder));
            VUMO_FUZZ_CHECK(change.entry.has_value() == (change.kind == FolderChange::Kind::Upsert));
        }
    }
    return 0;
}
